/*
 * Serializes records of the binary format, the counterpart of what NrbfReader parses. Each public
 * method appends one record or one inline value to the shared buffer, and nothing is written back
 * later, so the order of the calls is the order of the stream. A caller starts with the header,
 * writes each library before the classes that name it, follows each class or array record with its
 * values, and closes with the end record. The writer does not check this order or the ids.
 */
#include "platform/NrbfWriter.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace quokka::platform {

// Numbers are copied to the buffer straight from memory, so the host's byte order becomes that of
// the stream.
static_assert(std::endian::native == std::endian::little, "the format is little-endian; add byte swaps");

// A string has no inline primitive form here and gives nullopt: it is written as a record of its
// own or as a reference.
std::optional<NrbfPrimitiveType> NrbfPrimitiveOf(NrbfType type) {
    switch (type) {
    case NrbfType::Boolean:
        return NrbfPrimitiveType::Boolean;
    case NrbfType::Byte:
        return NrbfPrimitiveType::Byte;
    case NrbfType::SByte:
        return NrbfPrimitiveType::SByte;
    case NrbfType::Int16:
        return NrbfPrimitiveType::Int16;
    case NrbfType::UInt16:
        return NrbfPrimitiveType::UInt16;
    case NrbfType::Int32:
        return NrbfPrimitiveType::Int32;
    case NrbfType::UInt32:
        return NrbfPrimitiveType::UInt32;
    case NrbfType::Int64:
        return NrbfPrimitiveType::Int64;
    case NrbfType::UInt64:
        return NrbfPrimitiveType::UInt64;
    case NrbfType::Single:
        return NrbfPrimitiveType::Single;
    case NrbfType::Double:
        return NrbfPrimitiveType::Double;
    case NrbfType::String:
        return std::nullopt;
    }
    return std::nullopt;
}

// Demands the exact alternative and converts nothing: an int32_t is refused for Int64 even though
// its value would fit. A string member also accepts monostate, the empty alternative.
bool NrbfValueFits(NrbfType type, const NrbfValue& value) {
    switch (type) {
    case NrbfType::Boolean:
        return std::holds_alternative<bool>(value);
    case NrbfType::Byte:
        return std::holds_alternative<uint8_t>(value);
    case NrbfType::SByte:
        return std::holds_alternative<int8_t>(value);
    case NrbfType::Int16:
        return std::holds_alternative<int16_t>(value);
    case NrbfType::UInt16:
        return std::holds_alternative<uint16_t>(value);
    case NrbfType::Int32:
        return std::holds_alternative<int32_t>(value);
    case NrbfType::UInt32:
        return std::holds_alternative<uint32_t>(value);
    case NrbfType::Int64:
        return std::holds_alternative<int64_t>(value);
    case NrbfType::UInt64:
        return std::holds_alternative<uint64_t>(value);
    case NrbfType::Single:
        return std::holds_alternative<float>(value);
    case NrbfType::Double:
        return std::holds_alternative<double>(value);
    case NrbfType::String:
        return std::holds_alternative<std::string>(value) || std::holds_alternative<std::monostate>(value);
    }
    return false;
}

// Writes the length in groups of seven bits, lowest first, with the top bit set while more follow:
// 300 becomes AC 02. The limit matches the largest length that NrbfReader accepts.
void NrbfWriter::LengthPrefixed(std::string_view text) {
    if (text.size() > 0x7fffffffu) throw std::invalid_argument("string too long for the binary format");
    auto length = static_cast<uint32_t>(text.size());
    // The body has to run at least once, so that an empty string still gets its single zero length
    // byte.
    do {
        uint8_t b = length & 0x7f;
        length >>= 7;
        Byte(length ? (b | 0x80) : b);
    } while (length);
    Raw(text.data(), text.size());
}

void NrbfWriter::Header(int32_t rootId, int32_t headerId) {
    Record(NrbfRecordType::SerializedStreamHeader);
    Int32(rootId);
    Int32(headerId);
    // Major version 1 and minor version 0, the only pair that NrbfReader::ReadHeader accepts.
    Int32(1);
    Int32(0);
}

void NrbfWriter::Library(int32_t libraryId, std::string_view name) {
    Record(NrbfRecordType::BinaryLibrary);
    Int32(libraryId);
    LengthPrefixed(name);
}

// Writes the part that both class records share, in three passes: all names, then all type bytes,
// then the extra data. A reader relies on this grouping, so the loops cannot be merged.
void NrbfWriter::ClassInfo(int32_t objectId, std::string_view name,
                           const std::vector<NrbfMemberInfo>& members) {
    Int32(objectId);
    LengthPrefixed(name);
    Int32(static_cast<int32_t>(members.size()));
    for (const auto& m : members)
        LengthPrefixed(m.name);
    for (const auto& m : members)
        Byte(static_cast<uint8_t>(m.binaryType));
    for (const auto& m : members) {
        switch (m.binaryType) {
        case NrbfBinaryType::Primitive:
        case NrbfBinaryType::PrimitiveArray:
            Byte(static_cast<uint8_t>(m.primitive));
            break;
        case NrbfBinaryType::SystemClass:
            LengthPrefixed(m.className);
            break;
        case NrbfBinaryType::Class:
            LengthPrefixed(m.className);
            Int32(m.libraryId);
            break;
        // String, Object and the string and object array types are complete with their type byte.
        default:
            break;
        }
    }
}

// The values must follow in the order of members. Those of type Primitive go in bare through
// Primitive, Int32 or Single; the others need a record such as String, Reference or Null.
void NrbfWriter::SystemClassWithMembersAndTypes(int32_t objectId, std::string_view name,
                                                const std::vector<NrbfMemberInfo>& members) {
    Record(NrbfRecordType::SystemClassWithMembersAndTypes);
    ClassInfo(objectId, name, members);
}

void NrbfWriter::ClassWithMembersAndTypes(int32_t objectId, std::string_view name,
                                          const std::vector<NrbfMemberInfo>& members, int32_t libraryId) {
    Record(NrbfRecordType::ClassWithMembersAndTypes);
    ClassInfo(objectId, name, members);
    // The library id comes after all member data, and NrbfReader rejects it unless a Library
    // record with that id came earlier.
    Int32(libraryId);
}

// Saves repeating the names and types for further instances of a class. metadataId is the objectId
// of an earlier full class record, and the values must follow in that record's member order.
void NrbfWriter::ClassWithId(int32_t objectId, int32_t metadataId) {
    Record(NrbfRecordType::ClassWithId);
    Int32(objectId);
    Int32(metadataId);
}

void NrbfWriter::String(int32_t objectId, std::string_view value) {
    Record(NrbfRecordType::BinaryObjectString);
    Int32(objectId);
    LengthPrefixed(value);
}

// Writes only the head of the array; the caller adds length elements after it. The class name is
// written for any elementType, so only SystemClass and Class give a layout that a reader can
// follow.
void NrbfWriter::ClassArray(int32_t objectId, int32_t length, NrbfBinaryType elementType,
                            std::string_view className, int32_t libraryId) {
    Record(NrbfRecordType::BinaryArray);
    Int32(objectId);
    Byte(0); // single-dimensional, zero-based
    // The rank, which is followed by one length for each dimension.
    Int32(1);
    Int32(length);
    Byte(static_cast<uint8_t>(elementType));
    LengthPrefixed(className);
    if (elementType == NrbfBinaryType::Class) Int32(libraryId);
}

// The target may be written before or after this record, as NrbfReader checks references only at
// the end.
void NrbfWriter::Reference(int32_t idRef) {
    Record(NrbfRecordType::MemberReference);
    Int32(idRef);
}

void NrbfWriter::Null() {
    Record(NrbfRecordType::ObjectNull);
}

void NrbfWriter::MessageEnd() {
    Record(NrbfRecordType::MessageEnd);
}

// Writes the bare value without a type byte, because the class record has already declared the
// type. The check comes before any output, so a refused value leaves the buffer unchanged.
void NrbfWriter::Primitive(NrbfType type, const NrbfValue& value) {
    if (type == NrbfType::String || !NrbfValueFits(type, value))
        throw std::invalid_argument("value does not fit the member's primitive type");
    std::visit(
        [this](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // A bool is written as exactly one byte, 0 or 1. Text and monostate match neither
            // branch, but the check above has already turned them away; the visitor still has to
            // compile for them.
            if constexpr (std::is_same_v<T, bool>) {
                Byte(v ? 1 : 0);
            } else if constexpr (std::is_arithmetic_v<T>) {
                Raw(&v, sizeof v);
            }
        },
        value);
}

} // namespace quokka::platform
