#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quokka::platform {

// Member types a class record may have: the binary formatter's primitives and strings.
enum class NrbfType : uint8_t {
    Boolean,
    Byte,
    SByte,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Single,
    Double,
    String,
};

struct NrbfMember {
    std::string name;
    NrbfType type;
};

// A serializable class of primitive and string members, in field order.
struct NrbfClass {
    // Full type name, e.g. "BallData".
    std::string name;
    // The assembly, e.g. "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null".
    std::string library;
    std::vector<NrbfMember> members;
};

// One member value; std::monostate is a null string. The alternative must match the
// member's type (int32_t for Int32, float for Single, std::string for String, ...).
using NrbfValue = std::variant<std::monostate, bool, uint8_t, int8_t, int16_t, uint16_t, int32_t, uint32_t,
                               int64_t, uint64_t, float, double, std::string>;

// The member values of one class instance, in the class's member order.
using NrbfObject = std::vector<NrbfValue>;

struct NrbfPair {
    std::string key;
    // Empty for a null value.
    std::optional<NrbfObject> value;
};

// What a runtime Dictionary<string, T> writes through its serialization info: its
// version counter, its bucket count (0 while it never held an entry) and its pairs
// in enumeration order.
struct NrbfDictionary {
    int32_t version = 0;
    int32_t hashSize = 0;
    std::vector<NrbfPair> pairs;
};

struct NrbfReadResult {
    std::optional<NrbfDictionary> dictionary;
    // Why the stream was refused; empty on success.
    std::string error;
    bool Ok() const { return dictionary.has_value(); }
};

class NrbfWriter;

// Takes one pair's member values, in the class's member order, as the dictionary is written.
// A value that does not fit its member throws std::invalid_argument.
class NrbfMemberSink {
public:
    void Value(const NrbfValue& value);
    void Single(float value);
    void Int32(int32_t value);
    void String(std::string_view value);

private:
    friend class Nrbf;
    NrbfMemberSink(NrbfWriter& w, const NrbfClass& cls, int32_t& nextId)
        : mW(w), mCls(cls), mNextId(nextId) {}
    bool NextIs(NrbfType type) const;
    NrbfType Next(bool fits);
    void PutString(std::string_view text);

    NrbfWriter& mW;
    const NrbfClass& mCls;
    int32_t& mNextId;
    std::string_view mKey;
    int32_t mKeyId = 0;
    size_t mMember = 0;
};

// The pairs of a dictionary to write, read where they are kept.
class NrbfPairSource {
public:
    virtual ~NrbfPairSource() = default;
    virtual size_t Count() const = 0;
    virtual std::string_view Key(size_t i) const = 0;
    virtual bool HasValue(size_t i) const = 0;
    virtual void WriteValue(size_t i, NrbfMemberSink& sink) const = 0;
    // A guess of the bytes per pair, to size the buffer once.
    virtual size_t BytesPerPair() const { return 64; }
};

// Binary object graphs of string-keyed dictionaries of class records, as the .NET
// binary formatter writes and reads them.
class Nrbf {
public:
    // Type name of the default string comparer, as written.
    static const char* const kStringComparer;

    // The formatter's bytes for the dictionary. A string member equal to its pair's key
    // is the key's string, written once. Throws std::invalid_argument when a value does
    // not fit the class or pairs come with a hash size of 0.
    static std::vector<uint8_t> WriteDictionary(const NrbfClass& valueClass,
                                                const NrbfDictionary& dictionary);
    // The same bytes, with the pairs read from where the caller keeps them.
    static std::vector<uint8_t> WriteDictionary(const NrbfClass& valueClass, int32_t version,
                                                int32_t hashSize, const NrbfPairSource& pairs);

    // Reads what WriteDictionary or the runtime wrote; anything malformed, truncated,
    // of other member types or with dangling references is an error, never a crash.
    static NrbfReadResult ReadDictionary(std::span<const uint8_t> bytes, const NrbfClass& valueClass);

    // The assembly-qualified name of a string-keyed generic instance over valueClass.
    static std::string GenericName(const std::string& genericType, const NrbfClass& valueClass);
};

} // namespace quokka::platform
