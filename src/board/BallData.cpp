/*
 * Makes ball ids: 128 random bits with the GUID version and variant bits set, printed as text.
 */
#include "board/BallData.h"

#include <cstdio>

#include "engine/base/Random.h"

namespace quokka::board {

std::string BallData::NewGuid() {
    uint64_t hi = engine::Random::NextU64(), lo = engine::Random::NextU64();
    // Version 4, variant 1, like the platform's random GUIDs.
    hi = (hi & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;
    lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;
    // 32 hex digits, 4 hyphens and the closing null make 37.
    char buf[37];
    // The version digit opens the third group and the variant the fourth.
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(hi >> 32),
                  static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                  static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFULL));
    return buf;
}

} // namespace quokka::board
