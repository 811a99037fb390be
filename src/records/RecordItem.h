#pragma once
#include <string>
#include <vector>

namespace quokka::records {

// Base of record types. A type derives from IntIdRecordItem or StringIdRecordItem,
// raises the version or sizes as it needs, and extends FromData/ToData after the id.
class RecordItem {
public:
    using Buffer = std::vector<uint8_t>;
    static constexpr int kMinHeadSize = 36;

    virtual ~RecordItem() = default;

    // Byte offset in its file; -1 until read from or written to it.
    int position = -1;

    virtual int GetVersion() const { return 0; }
    virtual int GetHeadSize() const { return kMinHeadSize; }
    virtual int GetItemSize() const = 0;
    virtual bool IsIntId() const = 0;
    virtual std::string GetStringId() const { return ""; }
    virtual void SetStringId(const std::string&) {}
    virtual int GetIntId() const { return 0; }
    virtual void SetIntId(int) {}
    // Decodes from buffer at index (advancing it); end is where the record's slot ends.
    virtual void FromData(const Buffer& buffer, int& index, int end) = 0;
    virtual void ToData(Buffer& buffer, int& index, int end) = 0;
    virtual std::string ToString() const;
    // The type's own name, without namespaces.
    std::string TypeName() const;
};

} // namespace quokka::records
