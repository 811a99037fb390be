#pragma once
// The browser build's stand-ins for nettle, called from a file of their own: nettle's headers
// rename the same function names by macros, so the two cannot meet in one file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shim {
using Bytes = std::vector<uint8_t>;
Bytes Md5(const Bytes& data);
Bytes HmacSha256(const Bytes& key, const Bytes& data);
// Nothing for a weak key.
std::optional<Bytes> DesEncrypt(const Bytes& key8, const Bytes& blocks);
std::optional<Bytes> DesDecrypt(const Bytes& key8, const Bytes& blocks);
std::string Base64Encode(const Bytes& data);
// Nothing when nettle's decoder refuses the text.
std::optional<Bytes> Base64Decode(const std::string& text);
} // namespace shim
