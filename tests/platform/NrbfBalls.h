#pragma once
// Ball records built by the same formulas as tools/nrbf-fixtures/Program.cs.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/Nrbf.h"
#include "platform/StringDictionary.h"

namespace quokka::platform::testing {

using BallDict = StringDictionary<std::optional<NrbfObject>>;

// The class of the fixtures' records, BallData of tools/nrbf-fixtures/Program.cs (the board
// stores its balls as the same class; tests/board/SaveManagerTest.cpp holds it to these bytes).
inline const NrbfClass& BallClass() {
    static const NrbfClass cls{"BallData",
                               "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
                               {{"posX", NrbfType::Single},
                                {"posY", NrbfType::Single},
                                {"posZ", NrbfType::Single},
                                {"rotX", NrbfType::Single},
                                {"rotY", NrbfType::Single},
                                {"rotZ", NrbfType::Single},
                                {"rotW", NrbfType::Single},
                                {"id", NrbfType::String},
                                {"ballType", NrbfType::Int32},
                                {"size", NrbfType::Int32}}};
    return cls;
}

// Indexes into an NrbfObject, so the order must match the values listed in Ball.
enum BallMember { kPosX, kPosY, kPosZ, kRotX, kRotY, kRotZ, kRotW, kId, kBallType, kSize };

inline std::string BallId(int n) {
    // The masks keep the fields at fixed width: 36 characters plus the terminator fit in 40.
    // BallId(1) is 00000001-0007-000d-0102-030405060701.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-0102-0304050607%02x", n, (n * 7) & 0xffff,
                  (n * 13) & 0xffff, n & 0xff);
    return buf;
}

inline NrbfObject Ball(int n) {
    return {n * 0.25f - 3.0f, 1.5f + n,  -n * 0.125f, 0.0f,      0.5f, -0.5f,
            1.0f / (n + 1),   BallId(n), n % 5,       int32_t{0}};
}

inline void Add(BallDict& d, int n) {
    d.TryAdd(BallId(n), Ball(n));
}

inline NrbfDictionary Snapshot(BallDict& d) {
    // Pairs are copied in the dictionary's iteration order, which the written bytes depend on.
    NrbfDictionary out{d.Version(), d.HashSize(), {}};
    for (auto [key, value] : d)
        out.pairs.push_back({key, value});
    return out;
}

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
    // A file that cannot be opened yields an empty vector, so callers check for that.
    std::ifstream in(std::string(QUOKKA_TEST_FIXTURES) + "/nrbf/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace quokka::platform::testing
