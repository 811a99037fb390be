#pragma once
#include "records/RecordItem.h"

namespace quokka::records {

// A record identified by an integer: 4 bytes, the id.
class IntIdRecordItem : public RecordItem {
public:
    int intId = 0;

    int GetItemSize() const override { return 4; }
    bool IsIntId() const override { return true; }
    int GetIntId() const override { return intId; }
    void SetIntId(int id) override { intId = id; }
    void FromData(const Buffer& buffer, int& index, int end) override;
    void ToData(Buffer& buffer, int& index, int end) override;
    std::string ToString() const override;
};

} // namespace quokka::records
