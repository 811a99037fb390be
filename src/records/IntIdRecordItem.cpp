/*
 * Reads or writes the integer id at the caller's index, which moves past it so that a derived type
 * can place its own fields next.
 */
#include "records/IntIdRecordItem.h"

#include "records/ByteUtil.h"

namespace quokka::records {

void IntIdRecordItem::FromData(const Buffer& buffer, int& index, int) {
    intId = ByteUtil::GetInt(buffer, index);
}

void IntIdRecordItem::ToData(Buffer& buffer, int& index, int) {
    ByteUtil::PutInt(buffer, index, intId);
}

std::string IntIdRecordItem::ToString() const {
    return RecordItem::ToString() + ": id=" + std::to_string(intId);
}

} // namespace quokka::records
