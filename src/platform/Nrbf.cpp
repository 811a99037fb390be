/*
 * Writes and reads string-keyed dictionaries of flat class records in the .NET binary format.
 * Writing runs in two passes: first the dictionary, its comparer and the pair array with keys and
 * value ids, then the value records those ids point to. A pair source supplies the data, and a
 * member sink checks each value against the class while drawing string ids from the same counter.
 * Reading first parses the bytes into nodes, then the Interpreter checks names, types and
 * references and copies out a dictionary. Read failures come back as text in the result, write
 * failures as exceptions.
 */
#include "platform/Nrbf.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "platform/NrbfReader.h"
#include "platform/NrbfWriter.h"

namespace quokka::platform {

namespace {

// Goes into the type names that GenericName builds, so changing it changes the bytes written. The
// reader compares only the part up to "System.String,".
constexpr const char* kStringType =
    "System.String, mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
constexpr const char* kDictionaryType = "System.Collections.Generic.Dictionary`2";
constexpr const char* kPairType = "System.Collections.Generic.KeyValuePair`2";
// Some runtimes write their string-specialised comparer under its own name.
constexpr const char* kNonRandomizedComparer =
    "System.Collections.Generic.NonRandomizedStringEqualityComparer";

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.rfind(prefix, 0) == 0;
}

// The first generic argument of a string-keyed instance, as any runtime spells it.
bool IsStringKeyed(const std::string& name, std::string_view genericType) {
    // Stops after the comma, so any assembly name or version may follow, as may any value type;
    // ReadValue checks the value class itself.
    return StartsWith(name, std::string(genericType) + "[[System.String,");
}

// Translates the class into the member list of a value record's metadata. Whatever has no
// primitive counterpart is declared as a string.
std::vector<NrbfMemberInfo> ValueMembers(const NrbfClass& cls) {
    std::vector<NrbfMemberInfo> members;
    members.reserve(cls.members.size());
    for (const auto& m : cls.members) {
        NrbfMemberInfo info;
        info.name = m.name;
        if (auto p = NrbfPrimitiveOf(m.type)) {
            info.binaryType = NrbfBinaryType::Primitive;
            info.primitive = *p;
        } else {
            info.binaryType = NrbfBinaryType::String;
        }
        members.push_back(std::move(info));
    }
    return members;
}

// Narrows the raw 64 bits kept for a primitive to the variant alternative of its type. For Int16,
// bits of 0xFFFF become -1; floating-point types are copied bit by bit, not converted.
NrbfValue ToValue(NrbfType type, uint64_t bits) {
    switch (type) {
    case NrbfType::Boolean:
        return (bits & 0xff) != 0;
    case NrbfType::Byte:
        return static_cast<uint8_t>(bits);
    case NrbfType::SByte:
        return static_cast<int8_t>(bits);
    case NrbfType::Int16:
        return static_cast<int16_t>(bits);
    case NrbfType::UInt16:
        return static_cast<uint16_t>(bits);
    case NrbfType::Int32:
        return static_cast<int32_t>(bits);
    case NrbfType::UInt32:
        return static_cast<uint32_t>(bits);
    case NrbfType::Int64:
        return static_cast<int64_t>(bits);
    case NrbfType::UInt64:
        return bits;
    case NrbfType::Single: {
        float f;
        auto b = static_cast<uint32_t>(bits);
        std::memcpy(&f, &b, 4);
        return f;
    }
    case NrbfType::Double: {
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // Strings are not held in the bits; ReadValue takes them from their own nodes.
    case NrbfType::String:
        break;
    }
    return std::monostate{};
}

// Checks the parsed nodes against the expected class and builds the dictionary. It borrows the
// reader and the class, so both must outlive it. Any mismatch throws through Fail, and
// ReadDictionary turns that into error text.
struct Interpreter {
    const NrbfReader& reader;
    const NrbfClass& cls;
    // The metadata that layout was computed for, compared by address; the reader must therefore
    // keep its metadata in place while this object is used.
    mutable const NrbfReader::ClassMeta* layoutMeta = nullptr;
    mutable std::vector<size_t> layout;

    using Node = NrbfReader::Node;
    using Value = NrbfReader::Value;

    [[noreturn]] static void Fail(const std::string& why) { throw std::runtime_error(why); }

    // Follows a reference if there is one. A null or a node of another kind is refused under the
    // name given in what.
    const Node& ClassOf(const Value& v, const char* what) const {
        const Node* node = reader.Resolve(v);
        if (!node || node->kind != Node::Kind::Class) Fail(std::string(what) + " is not an object");
        return *node;
    }

    // The value must be stored as an Int32 primitive; another integer type is refused, not
    // converted.
    int32_t Int32Member(const Node& node, const char* name) const {
        const Value* v = reader.Member(node, name);
        if (!v || v->kind != Value::Kind::Primitive || v->primitive != NrbfPrimitiveType::Int32)
            Fail(std::string("dictionary has no ") + name);
        return static_cast<int32_t>(v->bits);
    }

    // Where each member of the class sits in a record of this metadata; every value
    // record of a stream usually shares one.
    const std::vector<size_t>& Layout(const NrbfReader::ClassMeta& meta) const {
        if (&meta == layoutMeta) return layout;
        if (meta.name != cls.name) Fail("value is a " + meta.name + ", not a " + cls.name);
        if (meta.members.size() != cls.members.size()) Fail("value's members differ from " + cls.name);
        // Members are matched by name, so their order may differ: for class members a, b and a
        // record with b, a the layout is 1, 0.
        layout.clear();
        for (const auto& m : cls.members) {
            auto it = std::find_if(meta.members.begin(), meta.members.end(),
                                   [&](const NrbfMemberInfo& info) { return info.name == m.name; });
            if (it == meta.members.end()) Fail("value has no member " + m.name);
            layout.push_back(static_cast<size_t>(it - meta.members.begin()));
        }
        // Set only once the layout is complete, so a half-filled one is never taken as belonging
        // to this metadata.
        layoutMeta = &meta;
        return layout;
    }

    NrbfObject ReadValue(const Node& node) const {
        const auto& meta = reader.Meta(node);
        const auto& where = Layout(meta);
        NrbfObject object;
        object.reserve(cls.members.size());
        for (size_t i = 0; i < cls.members.size(); ++i) {
            const NrbfMember& m = cls.members[i];
            const NrbfMemberInfo* info = &meta.members[where[i]];
            const Value* v = &node.values[where[i]];
            if (auto p = NrbfPrimitiveOf(m.type)) {
                // Both the declared type and the stored value are checked, since the bits alone
                // don't tell an Int32 from a Single.
                if (info->binaryType != NrbfBinaryType::Primitive || info->primitive != *p ||
                    v->kind != Value::Kind::Primitive)
                    Fail("member " + m.name + " has another type");
                object.push_back(ToValue(m.type, v->bits));
                continue;
            }
            // A member declared as plain Object is accepted too, because the node it resolves to
            // is checked to be a string below.
            if (info->binaryType != NrbfBinaryType::String && info->binaryType != NrbfBinaryType::Object)
                Fail("member " + m.name + " has another type");
            // A null string stays distinct from an empty one: it becomes std::monostate.
            if (v->kind == Value::Kind::Null) {
                object.emplace_back(std::monostate{});
                continue;
            }
            // The text may be a reference, for instance to the pair's key, which WriteDictionary
            // does not write a second time.
            const Node* text = reader.Resolve(*v);
            if (!text || text->kind != Node::Kind::String) Fail("member " + m.name + " is not a string");
            object.emplace_back(text->text);
        }
        return object;
    }

    // Checks the root's type, its counters and its comparer before any pair is read. Returns only
    // a complete dictionary; the first bad pair throws away those already gathered.
    NrbfDictionary Read() const {
        const Node* root = reader.Find(reader.RootId());
        if (root->kind != Node::Kind::Class || !IsStringKeyed(reader.Meta(*root).name, kDictionaryType))
            Fail("root is not a string-keyed dictionary");
        NrbfDictionary dict;
        dict.version = Int32Member(*root, "Version");
        dict.hashSize = Int32Member(*root, "HashSize");
        if (dict.hashSize < 0) Fail("negative hash size");

        const Value* comparer = reader.Member(*root, "Comparer");
        if (!comparer) Fail("dictionary has no comparer");
        // Only the two known string comparers pass, as another one could treat different keys as
        // equal.
        const std::string& comparerName = reader.Meta(ClassOf(*comparer, "comparer")).name;
        if (comparerName != Nrbf::kStringComparer && comparerName != kNonRandomizedComparer)
            Fail("unknown comparer " + comparerName);

        const Value* pairs = reader.Member(*root, "KeyValuePairs");
        const Node* array = pairs ? reader.Resolve(*pairs) : nullptr;
        // Zero means the dictionary has no buckets. WriteDictionary then leaves the pairs member
        // out, so a missing or empty array is accepted.
        if (dict.hashSize == 0) {
            // The runtime drops pairs stored with no buckets; a writer of ours never does that.
            if (array && !array->values.empty()) Fail("pairs without a hash size");
            return dict;
        }
        if (!array || array->kind != Node::Kind::Array) Fail("dictionary has no pairs");
        // The views point into the reader's nodes, which outlive this set, so the duplicate check
        // copies no key.
        std::unordered_set<std::string_view> keys;
        dict.pairs.reserve(array->values.size());
        for (const auto& element : array->values) {
            const Node& pair = ClassOf(element, "pair");
            if (!IsStringKeyed(reader.Meta(pair).name, kPairType)) Fail("array element is not a pair");
            const Value* key = reader.Member(pair, "key");
            const Value* value = reader.Member(pair, "value");
            if (!key || !value) Fail("pair lacks key or value");
            const Node* keyText = reader.Resolve(*key);
            if (!keyText || keyText->kind != Node::Kind::String) Fail("pair key is not a string");
            if (!keys.insert(keyText->text).second) Fail("key stored twice");
            NrbfPair out;
            out.key = keyText->text;
            // A null value leaves the optional empty, which differs from an object whose members
            // are null.
            if (value->kind != Value::Kind::Null) out.value = ReadValue(ClassOf(*value, "pair value"));
            dict.pairs.push_back(std::move(out));
        }
        return dict;
    }
};

} // namespace

const char* const Nrbf::kStringComparer =
    "System.Collections.Generic.GenericEqualityComparer`1[[System.String, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";

// For a class "BallData" in library "L", the result is the generic type followed by
// "[[System.String, ...],[BallData, L]]".
std::string Nrbf::GenericName(const std::string& genericType, const NrbfClass& valueClass) {
    return genericType + "[[" + kStringType + "],[" + valueClass.name + ", " + valueClass.library + "]]";
}

namespace {

// Lets the NrbfDictionary overload share the writing code of the pair-source overload. It keeps a
// reference, so the dictionary must live until writing ends.
class DictionaryPairs final : public NrbfPairSource {
public:
    explicit DictionaryPairs(const NrbfDictionary& d) : mD(d) {}
    size_t Count() const override { return mD.pairs.size(); }
    std::string_view Key(size_t i) const override { return mD.pairs[i].key; }
    bool HasValue(size_t i) const override { return mD.pairs[i].value.has_value(); }
    // Dereferences the optional unchecked; WriteDictionary calls it only after HasValue has
    // returned true.
    void WriteValue(size_t i, NrbfMemberSink& sink) const override {
        for (const NrbfValue& v : *mD.pairs[i].value)
            sink.Value(v);
    }

private:
    const NrbfDictionary& mD;
};

} // namespace

// False once all members are written, which leaves it to Next to report the wrong count.
bool NrbfMemberSink::NextIs(NrbfType type) const {
    return mMember < mCls.members.size() && mCls.members[mMember].type == type;
}

// Steps to the next member and returns its type. The count is tested before fits, so a surplus
// value is reported as such and not as a wrong type.
NrbfType NrbfMemberSink::Next(bool fits) {
    if (mMember >= mCls.members.size()) throw std::invalid_argument("value has the wrong member count");
    const NrbfMember& m = mCls.members[mMember++];
    if (!fits) throw std::invalid_argument("value of member " + m.name + " has the wrong type");
    return m.type;
}

void NrbfMemberSink::Value(const NrbfValue& v) {
    // The bounds test is needed here as well, because this argument is evaluated before Next makes
    // its own.
    NrbfType type = Next(mMember < mCls.members.size() && NrbfValueFits(mCls.members[mMember].type, v));
    if (type != NrbfType::String)
        mW.Primitive(type, v);
    else if (const auto* text = std::get_if<std::string>(&v))
        PutString(*text);
    else
        mW.Null();
}

// The typed calls do the same checks as Value without the caller building a variant.
void NrbfMemberSink::Single(float value) {
    Next(NextIs(NrbfType::Single));
    mW.Single(value);
}

void NrbfMemberSink::Int32(int32_t value) {
    Next(NextIs(NrbfType::Int32));
    mW.Int32(value);
}

void NrbfMemberSink::String(std::string_view text) {
    Next(NextIs(NrbfType::String));
    PutString(text);
}

// A string equal to the pair's key is the key's own string object.
void NrbfMemberSink::PutString(std::string_view text) {
    // Only a newly written string takes an id; a reference leaves the counter alone. mNextId
    // refers to WriteDictionary's counter, so ids stay unique across all values.
    if (text == mKey)
        mW.Reference(mKeyId);
    else
        mW.String(mNextId++, text);
}

// The sink checks every value against its member as it is written.
std::vector<uint8_t> Nrbf::WriteDictionary(const NrbfClass& cls, const NrbfDictionary& dict) {
    return WriteDictionary(cls, dict.version, dict.hashSize, DictionaryPairs(dict));
}

std::vector<uint8_t> Nrbf::WriteDictionary(const NrbfClass& cls, int32_t version, int32_t hashSize,
                                           const NrbfPairSource& source) {
    const size_t count = source.Count();
    if (hashSize == 0 && count > 0) throw std::invalid_argument("pairs need a hash size");

    const std::string pairType = GenericName(kPairType, cls);
    // Depends on the hash size, not the count: a size of 3 with no pairs still writes the fourth
    // member and an empty array.
    const bool hasPairs = hashSize != 0;
    NrbfWriter w;
    w.Reserve(1024 + count * source.BytesPerPair());
    w.Header(1);

    // Ids follow the formatter's counter: objects as it meets them, value types
    // negated, the library when the pair type first needs it.
    std::vector<NrbfMemberInfo> dictMembers(hasPairs ? 4 : 3);
    dictMembers[0] = {"Version", NrbfBinaryType::Primitive, NrbfPrimitiveType::Int32, {}, 0};
    dictMembers[1] = {"Comparer", NrbfBinaryType::SystemClass, {}, kStringComparer, 0};
    dictMembers[2] = {"HashSize", NrbfBinaryType::Primitive, NrbfPrimitiveType::Int32, {}, 0};
    if (hasPairs) dictMembers[3] = {"KeyValuePairs", NrbfBinaryType::SystemClass, {}, pairType + "[]", 0};
    w.SystemClassWithMembersAndTypes(1, GenericName(kDictionaryType, cls), dictMembers);
    w.Int32(version);
    // Ids 2 and 3 are references to records that come later: the comparer right after this one,
    // then the pair array.
    w.Reference(2);
    w.Int32(hashSize);
    if (hasPairs) w.Reference(3);
    w.SystemClassWithMembersAndTypes(2, kStringComparer, {});
    if (!hasPairs) {
        w.MessageEnd();
        return w.Take();
    }

    w.ClassArray(3, static_cast<int32_t>(count), NrbfBinaryType::SystemClass, pairType);
    // Ids 1 to 3 belong to the dictionary, its comparer and the array.
    int32_t nextId = 4;
    int32_t libraryId = 0;
    int32_t pairMeta = 0;
    std::vector<int32_t> keyIds(count);
    std::vector<int32_t> valueIds(count);
    for (size_t i = 0; i < count; ++i) {
        // With two pairs that both have values, the first takes pair -4, library 5, key 6 and
        // value 7, the second pair -8, key 9 and value 10. Strings inside the values then start at
        // 11. The order of these increments decides the bytes.
        int32_t pairId = -nextId++;
        if (i == 0) {
            libraryId = nextId++;
            w.Library(libraryId, cls.library);
            pairMeta = pairId;
            std::vector<NrbfMemberInfo> pairMembers(2);
            pairMembers[0] = {"key", NrbfBinaryType::String, {}, {}, 0};
            pairMembers[1] = {"value", NrbfBinaryType::Class, {}, cls.name, libraryId};
            w.SystemClassWithMembersAndTypes(pairId, pairType, pairMembers);
        } else {
            // Later pairs name the first pair's id instead of repeating its type and member list.
            w.ClassWithId(pairId, pairMeta);
        }
        keyIds[i] = nextId++;
        w.String(keyIds[i], source.Key(i));
        if (source.HasValue(i)) {
            valueIds[i] = nextId++;
            // Only a reference is written here; the record itself follows in the second loop,
            // after all pairs.
            w.Reference(valueIds[i]);
        } else {
            w.Null();
        }
    }

    const std::vector<NrbfMemberInfo> valueMembers = ValueMembers(cls);
    int32_t valueMeta = 0;
    NrbfMemberSink sink(w, cls, nextId);
    for (size_t i = 0; i < count; ++i) {
        if (!source.HasValue(i)) continue;
        // No id is 0, so 0 means that no value record has been written yet. The first non-null
        // value carries the full metadata, even when earlier pairs are null.
        if (valueMeta == 0) {
            valueMeta = valueIds[i];
            w.ClassWithMembersAndTypes(valueIds[i], cls.name, valueMembers, libraryId);
        } else {
            w.ClassWithId(valueIds[i], valueMeta);
        }
        // The key, its id and the member position are set anew for each value; a stale key would
        // make PutString refer to another pair's string.
        sink.mKey = source.Key(i);
        sink.mKeyId = keyIds[i];
        sink.mMember = 0;
        source.WriteValue(i, sink);
        // Catches a source that wrote too few members; one too many has already thrown in Next.
        if (sink.mMember != cls.members.size())
            throw std::invalid_argument("value has the wrong member count");
    }
    w.MessageEnd();
    return w.Take();
}

// Fails in one of two stages: the parser reports bytes it cannot read, the Interpreter a
// well-formed graph of the wrong shape. The dictionary is set only when both succeed, and it holds
// copies, so it does not depend on the reader or the input bytes.
NrbfReadResult Nrbf::ReadDictionary(std::span<const uint8_t> bytes, const NrbfClass& cls) {
    NrbfReadResult result;
    NrbfReader reader;
    if (!reader.Parse(bytes)) {
        result.error = reader.Error();
        return result;
    }
    try {
        result.dictionary = Interpreter{reader, cls, nullptr, {}}.Read();
    } catch (const std::runtime_error& e) {
        result.error = e.what();
    }
    return result;
}

} // namespace quokka::platform
