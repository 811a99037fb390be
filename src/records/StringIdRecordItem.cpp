#include "records/StringIdRecordItem.h"

#include <stdexcept>

#include "records/ByteUtil.h"

namespace quokka::records {

void StringIdRecordItem::FromData(const Buffer& buffer, int& index, int) {
    stringId = ByteUtil::GetString(buffer, index, MAX_ID_LENGTH);
}

void StringIdRecordItem::ToData(Buffer& buffer, int& index, int) {
    if (stringId.size() > static_cast<size_t>(MAX_ID_LENGTH))
        throw std::length_error("id=" + stringId + " longer than " + std::to_string(MAX_ID_LENGTH));
    ByteUtil::PutString(buffer, index, stringId, MAX_ID_LENGTH, true);
}

std::string StringIdRecordItem::ToString() const {
    return RecordItem::ToString() + ": id=" + stringId;
}

} // namespace quokka::records
