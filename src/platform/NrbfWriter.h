#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/NrbfFormat.h"

namespace quokka::platform {

// Type information of one member in a class record.
struct NrbfMemberInfo {
    std::string name;
    NrbfBinaryType binaryType = NrbfBinaryType::Object;
    // For Primitive and PrimitiveArray.
    NrbfPrimitiveType primitive = NrbfPrimitiveType::Int32;
    // For SystemClass and Class.
    std::string className;
    // For Class.
    int32_t libraryId = 0;
};

// Appends binary-format records to a byte buffer; the caller keeps the graph in order.
class NrbfWriter {
public:
    void Header(int32_t rootId, int32_t headerId = -1);
    void Library(int32_t libraryId, std::string_view name);
    void SystemClassWithMembersAndTypes(int32_t objectId, std::string_view name,
                                        const std::vector<NrbfMemberInfo>& members);
    void ClassWithMembersAndTypes(int32_t objectId, std::string_view name,
                                  const std::vector<NrbfMemberInfo>& members, int32_t libraryId);
    void ClassWithId(int32_t objectId, int32_t metadataId);
    void String(int32_t objectId, std::string_view value);
    // A one-dimensional, zero-based array of class instances; its elements follow.
    void ClassArray(int32_t objectId, int32_t length, NrbfBinaryType elementType, std::string_view className,
                    int32_t libraryId = 0);
    void Reference(int32_t idRef);
    void Null();
    void MessageEnd();

    // Inline member values.
    void Int32(int32_t value) { Raw(&value, sizeof value); }
    void Single(float value) { Raw(&value, sizeof value); }
    void Primitive(NrbfType type, const NrbfValue& value);

    void Reserve(size_t bytes) {
        if (bytes > mBytes.size()) mBytes.resize(bytes);
    }
    std::vector<uint8_t> Take() {
        mBytes.resize(mSize);
        mSize = 0;
        return std::move(mBytes);
    }

private:
    // The buffer is sized ahead and filled up to mSize: a record is many small writes.
    void Byte(uint8_t value) {
        if (mSize == mBytes.size()) Reserve(mSize * 2 + 64);
        mBytes[mSize++] = value;
    }
    void Record(NrbfRecordType type) { Byte(static_cast<uint8_t>(type)); }
    void Raw(const void* data, size_t size) {
        if (size == 0) return;
        if (mBytes.size() - mSize < size) Reserve((mSize + size) * 2);
        std::memcpy(mBytes.data() + mSize, data, size);
        mSize += size;
    }
    void LengthPrefixed(std::string_view text);
    void ClassInfo(int32_t objectId, std::string_view name, const std::vector<NrbfMemberInfo>& members);

    std::vector<uint8_t> mBytes;
    size_t mSize = 0;
};

} // namespace quokka::platform
