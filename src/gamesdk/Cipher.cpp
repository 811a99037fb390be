/*
 * Converts between text, bytes and Base64, and wraps nettle's DES, HMAC-SHA256 and MD5. The text
 * overloads turn their arguments into bytes and end in one shared routine each, so padding and
 * validation live in a single place. Failure shows in two ways: Base64 decoding and MakeDesKey
 * throw, while DES returns empty bytes, which callers have to test for.
 */
#include "gamesdk/Cipher.h"

#include <nettle/base64.h>
#include <nettle/des.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>

#include <stdexcept>

namespace quokka::gamesdk {

const Bytes& Cipher::EmptyBytes() {
    static const Bytes empty;
    return empty;
}

Bytes Cipher::GetBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

std::string Cipher::GetString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string Cipher::BytesToBase64String(const Bytes& bytes, bool urlSafe) {
    if (bytes.empty()) return {};
    // The raw length already includes padding: 2 bytes need 4 characters. Bytes FB FF give "+/8=",
    // which the URL-safe branch turns into "-_8".
    std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(out.data(), bytes.size(), bytes.data());
    if (urlSafe) {
        for (char& c : out) {
            if (c == '+')
                c = '-';
            else if (c == '/')
                c = '_';
        }
        while (!out.empty() && out.back() == '=')
            out.pop_back();
    }
    return out;
}

Bytes Cipher::BytesFromBase64String(const std::string& s, bool urlSafe) {
    if (s.empty()) return {};
    std::string text = s;
    if (urlSafe) {
        // Restores the padding that the URL-safe form drops. A length of 4n+2 lacks two signs and
        // 4n+3 lacks one, so "-_8" becomes "-_8=". A remainder of 1 cannot occur, since one
        // character holds only 6 bits and no whole byte.
        switch (text.size() % 4) {
        case 2:
            text += "==";
            break;
        case 3:
            text += "=";
            break;
        case 1:
            throw std::invalid_argument("FromBase64String: Bad base64 string: " + s);
        default:
            break;
        }
        for (char& c : text)
            if (c == '_') c = '/';
        for (char& c : text)
            if (c == '-') c = '+';
    }
    // nettle skips blanks like the usual decoders; it leaves the length and
    // padding check to base64_decode_final.
    Bytes out(BASE64_DECODE_LENGTH(text.size()));
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    // The buffer is sized for the largest possible result, and nettle writes the real byte count
    // back into length. For "+/8=" there is room for 3 bytes and 2 are used, hence the resize
    // below.
    size_t length = out.size();
    if (!base64_decode_update(&ctx, &length, out.data(), text.size(), text.data()) ||
        !base64_decode_final(&ctx))
        throw std::invalid_argument("The input is not a valid Base-64 string: " + s);
    out.resize(length);
    return out;
}

std::string Cipher::ToBase64String(std::string_view s, bool urlSafe) {
    return BytesToBase64String(GetBytes(s), urlSafe);
}

std::string Cipher::FromBase64String(const std::string& s, bool urlSafe) {
    return GetString(BytesFromBase64String(s, urlSafe));
}

Bytes Cipher::DES(const Bytes& bytes, const Bytes& key, bool encrypt) {
    // Empty input is refused in both directions, so an empty text is never encrypted to a block of
    // pure padding.
    if (bytes.empty() || key.size() != DES_KEY_SIZE) return {};
    des_ctx ctx;
    if (!des_set_key(&ctx, key.data())) return {}; // weak key
    if (encrypt) {
        // The pad is 1 to 8 bytes, each holding the pad length. 5 bytes get three bytes of 3, and
        // 8 bytes get a whole extra block of 8s, so decryption can always tell padding from data.
        size_t pad = DES_BLOCK_SIZE - bytes.size() % DES_BLOCK_SIZE;
        Bytes in = bytes;
        in.insert(in.end(), pad, static_cast<uint8_t>(pad));
        Bytes out(in.size());
        des_encrypt(&ctx, in.size(), out.data(), in.data());
        return out;
    }
    if (bytes.size() % DES_BLOCK_SIZE != 0) return {};
    Bytes out(bytes.size());
    des_decrypt(&ctx, bytes.size(), out.data(), bytes.data());
    // The last byte gives the pad length. Checking its range first keeps the start index of the
    // loop from underflowing, and checking each pad byte rejects most results of a wrong key.
    uint8_t pad = out.back();
    if (pad == 0 || pad > DES_BLOCK_SIZE) return {};
    for (size_t i = out.size() - pad; i < out.size(); ++i)
        if (out[i] != pad) return {};
    out.resize(out.size() - pad);
    return out;
}

Bytes Cipher::EncryptDES(std::string_view s, const Bytes& key) {
    return DES(GetBytes(s), key, true);
}
Bytes Cipher::EncryptDES(std::string_view s, std::string_view key) {
    return DES(GetBytes(s), GetBytes(key), true);
}
Bytes Cipher::DecryptDES(const Bytes& bytes, const Bytes& key) {
    return DES(bytes, key, false);
}
Bytes Cipher::DecryptDES(const Bytes& bytes, std::string_view key) {
    return DES(bytes, GetBytes(key), false);
}

Bytes Cipher::MakeDesKey(const Bytes& key, int32_t offset) {
    // Widening to 64 bits keeps the subtraction signed. At least 8 bytes must remain from offset:
    // a 10-byte key allows offset 2 but not 3.
    if (offset < 0 || static_cast<int64_t>(key.size()) - offset <= 7)
        throw std::invalid_argument("Wrong key size");
    Bytes out(key.begin() + offset, key.begin() + offset + 8);
    SetParityBit(out, 0);
    return out;
}

void Cipher::SetParityBit(Bytes& key, int32_t offset) {
    if (offset < 0 || key.size() < static_cast<size_t>(offset) + 8) return;
    for (int i = 0; i < 8; ++i) {
        // The low bit is cleared, then set only if the upper seven hold an even number of ones.
        // 0x06 has two ones and becomes 0x07; 0x03 is cut to 0x02, has one, and stays 0x02.
        uint8_t b = key[offset + i] & 0xFE;
        int ones = __builtin_popcount(b);
        key[offset + i] = b | ((ones % 2 == 0) ? 1 : 0);
    }
}

Bytes Cipher::EncryptHmacSHA256(std::string_view s, std::string_view key) {
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    hmac_sha256_update(&ctx, s.size(), reinterpret_cast<const uint8_t*>(s.data()));
    Bytes out(SHA256_DIGEST_SIZE);
    hmac_sha256_digest(&ctx, out.size(), out.data());
    return out;
}

std::string Cipher::HashMD5(std::string_view s) {
    if (s.empty()) return {};
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, s.size(), reinterpret_cast<const uint8_t*>(s.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        // High half first, so byte 0x3c is written as "3c" and a leading zero is kept.
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

} // namespace quokka::gamesdk
