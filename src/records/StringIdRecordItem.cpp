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
    // A record that has its slot already holds its id as the stored bytes: they go back as they are.
    if (position >= 0) {
        ByteUtil::PutString(buffer, index, stringId, MAX_ID_LENGTH, false);
        return;
    }
    // The field holds one byte per character: a character beyond ASCII would come back as
    // another id (two ids could even meet and make the file unreadable), so it is refused.
    for (char c : stringId)
        if (static_cast<unsigned char>(c) >= 0x80)
            throw std::invalid_argument("id=" + stringId + " is not ASCII");
    ByteUtil::PutString(buffer, index, stringId, MAX_ID_LENGTH, true);
}

std::string StringIdRecordItem::ToString() const {
    return RecordItem::ToString() + ": id=" + stringId;
}

} // namespace quokka::records
