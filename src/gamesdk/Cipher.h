#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quokka::gamesdk {

using Bytes = std::vector<uint8_t>;

// Encodings, ciphers and digests of the statistics client. Stateless: every call
// builds its own cipher and hash state, so any thread may call.
class Cipher {
public:
    // The shared empty result; never written.
    static const Bytes& EmptyBytes();

    static Bytes GetBytes(std::string_view s);
    static std::string GetString(const Bytes& bytes);

    // Standard Base64 with "=" padding; URL-safe: "-" and "_", no padding. Empty for empty input.
    static std::string BytesToBase64String(const Bytes& bytes, bool urlSafe);
    // Throws std::invalid_argument for text that is not Base64 of the chosen alphabet.
    static Bytes BytesFromBase64String(const std::string& s, bool urlSafe);
    static std::string ToBase64String(std::string_view s, bool urlSafe);
    static std::string FromBase64String(const std::string& s, bool urlSafe);

    // Single DES, ECB, PKCS#7. Never throws: a bad key, weak key or bad input gives empty bytes.
    static Bytes DES(const Bytes& bytes, const Bytes& key, bool encrypt);
    static Bytes EncryptDES(std::string_view s, const Bytes& key);
    static Bytes EncryptDES(std::string_view s, std::string_view key);
    static Bytes DecryptDES(const Bytes& bytes, const Bytes& key);
    static Bytes DecryptDES(const Bytes& bytes, std::string_view key);

    // A new 8-byte key from key[offset..offset+8) with odd parity; throws "Wrong key size".
    static Bytes MakeDesKey(const Bytes& key, int32_t offset);
    // Fixes the parity bit of the 8 bytes at offset in place.
    static void SetParityBit(Bytes& key, int32_t offset);

    // 32-byte HMAC-SHA256 of the UTF-8 text under the key's UTF-8 bytes.
    static Bytes EncryptHmacSHA256(std::string_view s, std::string_view key);
    // 32 lower-case hex digits; empty for empty text.
    static std::string HashMD5(std::string_view s);
};

} // namespace quokka::gamesdk
