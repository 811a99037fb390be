#pragma once
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/NrbfWriter.h"

namespace quokka::platform {

// Parses a binary-format stream into its object graph (strings, class instances and
// arrays) and checks that every reference lands on an object. Nothing is read past
// the end of the input; anything malformed makes Parse fail with a reason.
class NrbfReader {
public:
    struct Value {
        enum class Kind : uint8_t { Null, Primitive, Reference, Object };
        Kind kind = Kind::Null;
        NrbfPrimitiveType primitive = NrbfPrimitiveType::Null;
        // Reference: the object id; Object: the node index.
        int32_t index = 0;
        // A primitive's little-endian bytes, zero-extended.
        uint64_t bits = 0;
    };

    struct ClassMeta {
        std::string name;
        std::vector<NrbfMemberInfo> members;
        // -1 for a class of the runtime's own library.
        int32_t libraryId = -1;
    };

    struct Node {
        enum class Kind : uint8_t { String, Class, Array };
        Kind kind = Kind::String;
        int32_t objectId = 0;
        std::string text;
        int32_t meta = -1;
        // Class members in record order, or array elements.
        std::vector<Value> values;
    };

    // Arrays longer than this are refused: null runs would otherwise let a few bytes
    // ask for unbounded memory.
    static constexpr int32_t kMaxArrayLength = 1 << 20;
    static constexpr int kMaxDepth = 64;

    bool Parse(std::span<const uint8_t> bytes);
    const std::string& Error() const { return mError; }

    int32_t RootId() const { return mRootId; }
    // The node with this object id, or null.
    const Node* Find(int32_t objectId) const;
    // The node a value is or refers to; null for null and primitive values.
    const Node* Resolve(const Value& value) const;
    const ClassMeta& Meta(const Node& node) const { return mMetas[node.meta]; }
    // The member of a class node by name, or null.
    const Value* Member(const Node& node, std::string_view name, const NrbfMemberInfo** info = nullptr) const;

private:
    uint8_t U8();
    int32_t I32();
    std::string LengthPrefixed();
    void Need(size_t count) const;
    void ReadHeader();
    void ReadLibrary();
    int32_t ReadObject(NrbfRecordType type, int depth);
    int32_t ReadClass(NrbfRecordType type, int depth);
    int32_t ReadArray(NrbfRecordType type, int depth);
    void ReadElements(Node& node, int32_t length, const NrbfMemberInfo& elementType, int depth);
    NrbfMemberInfo ReadMemberType(NrbfBinaryType binaryType);
    Value ReadPrimitive(NrbfPrimitiveType type);
    Value ReadMemberValue(const NrbfMemberInfo& info, int depth, int32_t* nullRun);
    int32_t AddNode(Node node);
    void CheckReferences() const;

    std::span<const uint8_t> mBytes;
    size_t mPos = 0;
    int32_t mRootId = 0;
    std::string mError;
    std::vector<Node> mNodes;
    // A deque, so a class's metadata stays put while its members add more.
    std::deque<ClassMeta> mMetas;
    std::unordered_map<int32_t, int32_t> mNodeById;
    std::unordered_map<int32_t, int32_t> mMetaById;
    std::unordered_map<int32_t, std::string> mLibraries;
};

} // namespace quokka::platform
