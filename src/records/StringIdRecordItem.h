#pragma once
#include "records/RecordItem.h"

namespace quokka::records {

// A record identified by a short ASCII string: a 16-byte field, zero-padded.
class StringIdRecordItem : public RecordItem {
public:
    static constexpr int MAX_ID_LENGTH = 16;
    std::string stringId;

    int GetItemSize() const override { return MAX_ID_LENGTH; }
    bool IsIntId() const override { return false; }
    std::string GetStringId() const override { return stringId; }
    void SetStringId(const std::string& id) override { stringId = id; }
    void FromData(const Buffer& buffer, int& index, int end) override;
    // Throws for an id longer than MAX_ID_LENGTH characters or one with a character beyond ASCII.
    void ToData(Buffer& buffer, int& index, int end) override;
    std::string ToString() const override;
};

} // namespace quokka::records
