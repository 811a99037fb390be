/*
 * Turns a byte stream of records into a flat list of nodes and then answers lookups on it. Parse
 * clears all state, reads the header and dispatches records by their leading type byte.
 * ReadObject, ReadClass, ReadArray and ReadMemberValue call each other recursively for inline
 * objects, sharing one cursor, mPos, that moves forward only. Libraries and class metadata must
 * appear before the records that use them, whereas object references may point forward and are
 * checked once the stream has ended. Errors travel as an exception that Parse turns into a false
 * result and a message.
 */
#include "platform/NrbfReader.h"

#include <cstring>
#include <stdexcept>

namespace quokka::platform {

namespace {

// Kept separate from other exceptions so that Parse catches malformed input only; something like
// std::bad_alloc still reaches the caller.
struct FormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn lets functions such as ReadObject end in a Fail call without a return value after
// it.
[[noreturn]] void Fail(const std::string& why) {
    throw FormatError(why);
}

// Fixed sizes of the primitives; 0 for the variable-length Char and Decimal, -1 for
// codes that are no primitive of a member.
int PrimitiveSize(NrbfPrimitiveType type) {
    switch (type) {
    case NrbfPrimitiveType::Boolean:
    case NrbfPrimitiveType::Byte:
    case NrbfPrimitiveType::SByte:
        return 1;
    case NrbfPrimitiveType::Int16:
    case NrbfPrimitiveType::UInt16:
        return 2;
    case NrbfPrimitiveType::Int32:
    case NrbfPrimitiveType::UInt32:
    case NrbfPrimitiveType::Single:
        return 4;
    case NrbfPrimitiveType::Int64:
    case NrbfPrimitiveType::UInt64:
    case NrbfPrimitiveType::Double:
    case NrbfPrimitiveType::TimeSpan:
    case NrbfPrimitiveType::DateTime:
        return 8;
    case NrbfPrimitiveType::Char:
    case NrbfPrimitiveType::Decimal:
        return 0;
    default:
        return -1;
    }
}

} // namespace

// Compares with the bytes left instead of adding count to mPos, so a huge count cannot wrap
// around. The subtraction cannot wrap either, because mPos moves only after a successful check and
// thus stays within the input.
void NrbfReader::Need(size_t count) const {
    if (count > mBytes.size() - mPos) Fail("truncated stream");
}

uint8_t NrbfReader::U8() {
    Need(1);
    return mBytes[mPos++];
}

int32_t NrbfReader::I32() {
    Need(4);
    int32_t v;
    // Copied rather than cast because mPos may be unaligned. The bytes are taken in host order,
    // which the assertion in NrbfWriter.cpp pins to little-endian.
    std::memcpy(&v, mBytes.data() + mPos, 4);
    mPos += 4;
    return v;
}

// The length comes in groups of seven bits, lowest first, with the top bit of a byte meaning that
// another follows. For example, AC 02 gives 0x2c + (2 << 7) = 300.
std::string NrbfReader::LengthPrefixed() {
    uint32_t length = 0;
    for (int i = 0;; ++i) {
        uint8_t b = U8();
        if (i == 4) {
            // The fifth byte supplies bits 28 to 30 only, so the length cannot exceed 0x7fffffff
            // and no sixth byte can follow.
            if (b > 0x07) Fail("bad string length");
            length |= static_cast<uint32_t>(b) << 28;
            break;
        }
        length |= static_cast<uint32_t>(b & 0x7f) << (7 * i);
        if (!(b & 0x80)) break;
    }
    // Checked before the string is built, so a false length fails here instead of causing a large
    // allocation or a read past the input.
    Need(length);
    std::string text(reinterpret_cast<const char*>(mBytes.data() + mPos), length);
    mPos += length;
    return text;
}

// Can be called again on the same reader, but pointers from earlier lookups die with the old
// nodes. The input needs to live only for the duration of the call, since nodes own copies of
// their text and values. After a failure the node list is empty, so Find returns null for every
// id.
bool NrbfReader::Parse(std::span<const uint8_t> bytes) {
    *this = NrbfReader();
    mBytes = bytes;
    try {
        ReadHeader();
        for (;;) {
            auto type = static_cast<NrbfRecordType>(U8());
            // The end record counts only here, between top-level objects. Inside a class or an
            // array it reaches ReadObject and fails as unexpected.
            if (type == NrbfRecordType::MessageEnd) break;
            if (type == NrbfRecordType::BinaryLibrary) {
                ReadLibrary();
                continue;
            }
            // The returned index is not needed: top-level objects are reached by id through Find.
            ReadObject(type, 0);
        }
        if (mPos != mBytes.size()) Fail("data after the end record");
        // Has to wait for the end of the stream, because a member may refer to an object that is
        // written after it.
        CheckReferences();
        if (!Find(mRootId)) Fail("root object missing");
    } catch (const FormatError& e) {
        mError = e.what();
        mNodes.clear();
        mNodeById.clear();
        return false;
    }
    return true;
}

// Keeps the root id without checking it, as no object has been read yet; Parse looks it up at the
// end.
void NrbfReader::ReadHeader() {
    if (U8() != static_cast<uint8_t>(NrbfRecordType::SerializedStreamHeader)) Fail("no stream header");
    mRootId = I32();
    I32(); // header id
    int32_t major = I32();
    int32_t minor = I32();
    if (major != 1 || minor != 0) Fail("unknown format version");
}

void NrbfReader::ReadLibrary() {
    int32_t id = I32();
    std::string name = LengthPrefixed();
    if (!mLibraries.emplace(id, std::move(name)).second) Fail("library id used twice");
}

// Stores the node and returns its index. Only positive ids are indexed and must be unique; a node
// with an id of zero or below is reachable only through the Object value that holds its index.
// Containers are added after their contents: a class with id 1 holding an inline string with id 2
// puts the string at index 0 and itself at index 1.
int32_t NrbfReader::AddNode(Node node) {
    if (node.objectId > 0) {
        auto index = static_cast<int32_t>(mNodes.size());
        if (!mNodeById.emplace(node.objectId, index).second) Fail("object id used twice");
    }
    mNodes.push_back(std::move(node));
    return static_cast<int32_t>(mNodes.size() - 1);
}

// Expects the type byte to be consumed already and returns the index of the new node. Top-level
// objects have depth 0 and each inline level adds one, so the check bounds the recursion and with
// it the use of the call stack.
int32_t NrbfReader::ReadObject(NrbfRecordType type, int depth) {
    if (depth > kMaxDepth) Fail("objects nested too deeply");
    switch (type) {
    case NrbfRecordType::BinaryObjectString: {
        Node node;
        node.kind = Node::Kind::String;
        node.objectId = I32();
        node.text = LengthPrefixed();
        return AddNode(std::move(node));
    }
    case NrbfRecordType::ClassWithId:
    case NrbfRecordType::SystemClassWithMembers:
    case NrbfRecordType::ClassWithMembers:
    case NrbfRecordType::SystemClassWithMembersAndTypes:
    case NrbfRecordType::ClassWithMembersAndTypes:
        return ReadClass(type, depth);
    case NrbfRecordType::BinaryArray:
    case NrbfRecordType::ArraySinglePrimitive:
    case NrbfRecordType::ArraySingleObject:
    case NrbfRecordType::ArraySingleString:
        return ReadArray(type, depth);
    default:
        Fail("unexpected record " + std::to_string(static_cast<int>(type)));
    }
}

// Reads the extra data that belongs to a type byte the caller has already read: a primitive code,
// a class name, a class name with its library, or nothing. The result has no member name;
// ReadClass puts that in itself.
NrbfMemberInfo NrbfReader::ReadMemberType(NrbfBinaryType binaryType) {
    NrbfMemberInfo info;
    info.binaryType = binaryType;
    switch (binaryType) {
    case NrbfBinaryType::Primitive:
    case NrbfBinaryType::PrimitiveArray:
        info.primitive = static_cast<NrbfPrimitiveType>(U8());
        if (PrimitiveSize(info.primitive) < 0) Fail("bad primitive type");
        break;
    case NrbfBinaryType::SystemClass:
        info.className = LengthPrefixed();
        break;
    case NrbfBinaryType::Class:
        info.className = LengthPrefixed();
        info.libraryId = I32();
        if (!mLibraries.count(info.libraryId)) Fail("class of an unknown library");
        break;
    case NrbfBinaryType::String:
    case NrbfBinaryType::Object:
    case NrbfBinaryType::ObjectArray:
    case NrbfBinaryType::StringArray:
        break;
    default:
        Fail("bad member type");
    }
    return info;
}

// Reads the class description, or finds an earlier one for ClassWithId, and then one value for
// each member. The node is added last, once all its values are known.
int32_t NrbfReader::ReadClass(NrbfRecordType type, int depth) {
    Node node;
    node.kind = Node::Kind::Class;
    node.objectId = I32();
    if (type == NrbfRecordType::ClassWithId) {
        // The second id is the object id of an earlier record that carried the full description,
        // not an index into mMetas.
        auto it = mMetaById.find(I32());
        if (it == mMetaById.end()) Fail("class refers to unknown metadata");
        node.meta = it->second;
    } else {
        ClassMeta meta;
        meta.name = LengthPrefixed();
        int32_t count = I32();
        // Every member name takes at least one byte.
        if (count < 0) Fail("bad member count");
        // Bounds the resize below by the bytes that are left, so a tiny stream cannot ask for
        // billions of members.
        Need(static_cast<size_t>(count));
        meta.members.resize(count);
        for (auto& m : meta.members)
            m.name = LengthPrefixed();
        // In the untyped records the members keep the default type Object, so each value is then
        // read as a record with its own type byte.
        bool typed = type == NrbfRecordType::SystemClassWithMembersAndTypes ||
                     type == NrbfRecordType::ClassWithMembersAndTypes;
        if (typed) {
            // The type bytes of all members come first and their extra data follows as a second
            // block, so they have to be collected before ReadMemberType can run.
            std::vector<uint8_t> kinds(count);
            for (auto& k : kinds)
                k = U8();
            for (int32_t i = 0; i < count; ++i) {
                // The assignment below replaces the whole entry, so the name is set aside and put
                // back.
                std::string name = std::move(meta.members[i].name);
                meta.members[i] = ReadMemberType(static_cast<NrbfBinaryType>(kinds[i]));
                meta.members[i].name = std::move(name);
            }
        }
        if (type == NrbfRecordType::ClassWithMembers || type == NrbfRecordType::ClassWithMembersAndTypes) {
            meta.libraryId = I32();
            if (!mLibraries.count(meta.libraryId)) Fail("class of an unknown library");
        }
        // Registered before the member values are read, so that an object nested in this one can
        // already use the same metadata through ClassWithId.
        node.meta = static_cast<int32_t>(mMetas.size());
        mMetas.push_back(std::move(meta));
        // Value types carry ids of zero or below and may share them; the latest wins.
        auto [it, added] = mMetaById.emplace(node.objectId, node.meta);
        if (!added) {
            if (node.objectId > 0) Fail("object id used twice");
            it->second = node.meta;
        }
    }
    const std::vector<NrbfMemberInfo>& members = mMetas[node.meta].members;
    node.values.reserve(members.size());
    // Passing no place for a null run makes ReadMemberValue reject one: in a class, each null has
    // to be written as its own record.
    for (const auto& m : members)
        node.values.push_back(ReadMemberValue(m, depth, nullptr));
    return AddNode(std::move(node));
}

// Arrays of several dimensions are stored flat, and the sizes of the dimensions are not kept: 2 by
// 3 becomes six values in stream order.
int32_t NrbfReader::ReadArray(NrbfRecordType type, int depth) {
    Node node;
    node.kind = Node::Kind::Array;
    node.objectId = I32();
    int64_t length = 0;
    NrbfMemberInfo element;
    if (type == NrbfRecordType::BinaryArray) {
        uint8_t shape = U8();
        if (shape > 5) Fail("bad array shape");
        int32_t rank = I32();
        if (rank < 1 || rank > 32) Fail("bad array rank");
        length = 1;
        for (int32_t i = 0; i < rank; ++i) {
            int32_t n = I32();
            if (n < 0) Fail("bad array length");
            // Cannot overflow: the product so far is at most 2^20 and n is below 2^31, so the
            // result stays under 2^51 before the limit is checked.
            length *= n;
            if (length > kMaxArrayLength) Fail("array too long");
        }
        // Shapes 3 to 5 carry one lower bound for each dimension. The values are dropped, but they
        // must be consumed for the element type to be read from the right place.
        if (shape >= 3)
            for (int32_t i = 0; i < rank; ++i)
                I32(); // lower bounds
        element = ReadMemberType(static_cast<NrbfBinaryType>(U8()));
    } else {
        length = I32();
        if (length < 0) Fail("bad array length");
        if (length > kMaxArrayLength) Fail("array too long");
        if (type == NrbfRecordType::ArraySinglePrimitive) {
            element.binaryType = NrbfBinaryType::Primitive;
            element.primitive = static_cast<NrbfPrimitiveType>(U8());
            if (PrimitiveSize(element.primitive) < 0) Fail("bad primitive type");
        } else {
            element.binaryType =
                type == NrbfRecordType::ArraySingleString ? NrbfBinaryType::String : NrbfBinaryType::Object;
        }
    }
    ReadElements(node, static_cast<int32_t>(length), element, depth);
    return AddNode(std::move(node));
}

void NrbfReader::ReadElements(Node& node, int32_t length, const NrbfMemberInfo& element, int depth) {
    if (element.binaryType == NrbfBinaryType::Primitive) {
        int size = PrimitiveSize(element.primitive);
        // Checks the whole array before reserving memory. Char and Decimal have no fixed size but
        // take at least one byte each, so they count as one: 1000 Int32 values need 4000 bytes,
        // 1000 Char values at least 1000.
        Need(static_cast<size_t>(length) * (size > 0 ? size : 1));
        node.values.reserve(length);
        for (int32_t i = 0; i < length; ++i)
            node.values.push_back(ReadPrimitive(element.primitive));
        return;
    }
    int32_t left = length;
    while (left > 0) {
        // Stays -1 unless ReadMemberValue meets a null run, which may also have length 0. With
        // length 5, a string, a run of 3 and another string take left from 5 to 4, 1 and 0.
        int32_t run = -1;
        Value v = ReadMemberValue(element, depth, &run);
        if (run >= 0) {
            if (run > left) Fail("null run past the array's end");
            node.values.insert(node.values.end(), run, Value{});
            left -= run;
        } else {
            node.values.push_back(v);
            --left;
        }
    }
}

// Reads a bare value without a type byte. Narrow signed values are not sign-extended: an Int16 of
// -2 leaves 0xfffe in bits, so users must cast to the proper width first.
NrbfReader::Value NrbfReader::ReadPrimitive(NrbfPrimitiveType type) {
    Value v;
    v.kind = Value::Kind::Primitive;
    v.primitive = type;
    int size = PrimitiveSize(type);
    if (size > 0) {
        Need(size);
        std::memcpy(&v.bits, mBytes.data() + mPos, size);
        mPos += size;
    } else if (type == NrbfPrimitiveType::Char) {
        uint8_t lead = U8();
        // The top bits of the first UTF-8 byte tell how many bytes follow.
        int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xe  ? 2
                    : (lead >> 3) == 0x1e ? 3
                                          : -1;
        if (extra < 0) Fail("bad character");
        Need(extra);
        v.bits = lead;
        // Packs the encoded bytes, the first one lowest, and does not decode them to a code point:
        // C3 A9 becomes 0xa9c3.
        for (int i = 0; i < extra; ++i)
            v.bits |= static_cast<uint64_t>(mBytes[mPos++]) << (8 * (i + 1));
    } else if (type == NrbfPrimitiveType::Decimal) {
        // A Decimal is stored as text. Reading it moves the cursor past it, while bits stays 0.
        LengthPrefixed();
    } else {
        Fail("bad primitive type");
    }
    return v;
}

// Primitive members have no record byte and are read directly; everything else starts with one.
// nullRun is written only for a null run, which lets ReadElements tell it from a single null.
NrbfReader::Value NrbfReader::ReadMemberValue(const NrbfMemberInfo& info, int depth, int32_t* nullRun) {
    if (info.binaryType == NrbfBinaryType::Primitive) return ReadPrimitive(info.primitive);
    for (;;) {
        auto type = static_cast<NrbfRecordType>(U8());
        Value v;
        switch (type) {
        case NrbfRecordType::BinaryLibrary:
            ReadLibrary();
            // A library record may stand just before the value that needs it, so the loop goes on
            // to the next record.
            continue;
        case NrbfRecordType::ObjectNull:
            return v;
        case NrbfRecordType::ObjectNullMultiple256:
        case NrbfRecordType::ObjectNullMultiple: {
            if (!nullRun) Fail("null run outside an array");
            // The short form holds its count in one byte, the long form in four, and only the
            // latter can be negative.
            int32_t n = type == NrbfRecordType::ObjectNullMultiple256 ? U8() : I32();
            if (n < 0) Fail("bad null count");
            *nullRun = n;
            return v;
        }
        case NrbfRecordType::MemberReference:
            v.kind = Value::Kind::Reference;
            v.index = I32();
            return v;
        case NrbfRecordType::MemberPrimitiveTyped: {
            auto primitive = static_cast<NrbfPrimitiveType>(U8());
            if (PrimitiveSize(primitive) < 0) Fail("bad primitive type");
            return ReadPrimitive(primitive);
        }
        default:
            // Any other record must be an object written in place. The value keeps its node index
            // rather than its id, since the id may be zero or below and then cannot be looked up.
            v.kind = Value::Kind::Object;
            v.index = ReadObject(type, depth + 1);
            return v;
        }
    }
}

void NrbfReader::CheckReferences() const {
    for (const auto& node : mNodes)
        for (const auto& v : node.values)
            if (v.kind == Value::Kind::Reference && !Find(v.index)) Fail("reference to a missing object");
}

const NrbfReader::Node* NrbfReader::Find(int32_t objectId) const {
    auto it = mNodeById.find(objectId);
    return it == mNodeById.end() ? nullptr : &mNodes[it->second];
}

// The pointer goes into mNodes and is valid until the next Parse. After a successful Parse a
// reference taken from the graph always resolves, thanks to CheckReferences.
const NrbfReader::Node* NrbfReader::Resolve(const Value& value) const {
    if (value.kind == Value::Kind::Object) return &mNodes[value.index];
    if (value.kind == Value::Kind::Reference) return Find(value.index);
    return nullptr;
}

const NrbfReader::Value* NrbfReader::Member(const Node& node, std::string_view name,
                                            const NrbfMemberInfo** info) const {
    // Strings and arrays have meta -1, so this test must come before the metadata is indexed.
    if (node.kind != Node::Kind::Class) return nullptr;
    const auto& members = mMetas[node.meta].members;
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].name == name) {
            if (info) *info = &members[i];
            // ReadClass stores exactly one value for each member in the same order, so one index
            // serves both lists. If a name occurs twice, the first one is returned.
            return &node.values[i];
        }
    }
    return nullptr;
}

} // namespace quokka::platform
