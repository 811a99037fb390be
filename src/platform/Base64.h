#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quokka::platform {

// Standard Base64 (RFC 4648, with padding), as the runtime's Convert writes it.
class Base64 {
public:
    static std::string Encode(std::span<const uint8_t> bytes);
    // Whitespace is skipped; any other stray character or bad padding gives nothing.
    static std::optional<std::vector<uint8_t>> Decode(std::string_view text);
};

} // namespace quokka::platform
