// What the browser build does in place of a native library gives the native library's answers.
#include <gtest/gtest.h>
#include <nettle/base64.h>
#include <nettle/des.h>
#include <nettle/hmac.h>
#include <nettle/md5.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>

#include "ShimCalls.h"
#include "engine/base/ParseNumber.h"

namespace {
using shim::Bytes;

// The standard fixes mt19937's sequence, so a fixed seed gives the same bytes on each run. The
// generator comes by reference and moves on, so successive calls give different data.
Bytes RandomBytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

Bytes NettleMd5(const Bytes& d) {
    md5_ctx c;
    md5_init(&c);
    // One update for the whole input, where the shim makes two: equal digests therefore also show
    // that splitting the input changes nothing.
    md5_update(&c, d.size(), d.data());
    Bytes out(MD5_DIGEST_SIZE);
    md5_digest(&c, out.size(), out.data());
    return out;
}

Bytes NettleHmac(const Bytes& k, const Bytes& d) {
    hmac_sha256_ctx c;
    hmac_sha256_set_key(&c, k.size(), k.data());
    hmac_sha256_update(&c, d.size(), d.data());
    Bytes out(SHA256_DIGEST_SIZE);
    hmac_sha256_digest(&c, out.size(), out.data());
    return out;
}

// Encrypts only. The shim's decryption is checked by its round trip instead.
std::optional<Bytes> NettleDes(const Bytes& key, const Bytes& blocks) {
    des_ctx c;
    if (!des_set_key(&c, key.data())) return std::nullopt;
    Bytes out(blocks.size());
    des_encrypt(&c, blocks.size(), out.data(), blocks.data());
    return out;
}

std::optional<Bytes> NettleBase64Decode(const std::string& text) {
    // This is an upper bound: "QQ==" gets room for three bytes and decodes to one, so the resize
    // below is needed before comparing.
    Bytes out(BASE64_DECODE_LENGTH(text.size()));
    base64_decode_ctx c;
    base64_decode_init(&c);
    size_t length = out.size();
    if (!base64_decode_update(&c, &length, out.data(), text.size(), text.data()) || !base64_decode_final(&c))
        return std::nullopt;
    out.resize(length);
    return out;
}

Bytes Hex(const char* hex) {
    Bytes out;
    // Testing hex[i] first keeps hex[i + 1] from reading past the terminator. An odd last digit is
    // dropped, and "85E8" gives 0x85, 0xE8.
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
    return out;
}

// Lengths around the 64-byte block and its 56-byte padding edge, keys shorter and longer
// than a block.
TEST(NettleStandIn, DigestsMatchNettleAcrossBlockEdges) {
    std::mt19937 rng(7);
    // Padding adds one byte and an eight-byte length: 55 + 1 + 8 = 64 still fits one block, while
    // 56 needs a second. 119 and 120 are the same edge one block later.
    for (size_t n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) {
        const Bytes data = RandomBytes(rng, n);
        EXPECT_EQ(shim::Md5(data), NettleMd5(data)) << n;
        // HMAC uses a key of up to 64 bytes as it is and hashes a longer one first, so 64 and 65
        // take different paths.
        for (size_t k : {0, 16, 64, 65, 200}) {
            const Bytes key = RandomBytes(rng, k);
            EXPECT_EQ(shim::HmacSha256(key, data), NettleHmac(key, data)) << n << " " << k;
        }
    }
}

TEST(NettleStandIn, DesMatchesNettleAndRefusesTheSameWeakKeys) {
    // The textbook vector, then random keys and texts.
    EXPECT_EQ(shim::DesEncrypt(Hex("133457799BBCDFF1"), Hex("0123456789ABCDEF")), Hex("85E813540F0AB405"));
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        // One to five blocks, 8 to 40 bytes, so the shim must also step correctly from block to
        // block.
        const Bytes key = RandomBytes(rng, 8), text = RandomBytes(rng, 8 * (i % 5 + 1));
        const auto mine = shim::DesEncrypt(key, text);
        ASSERT_EQ(mine, NettleDes(key, text));
        EXPECT_EQ(shim::DesDecrypt(key, *mine), text);
    }
    // Weak and semi-weak keys, with their parity bits as written and flipped.
    for (const char* weak : {"0101010101010101", "FEFEFEFEFEFEFEFE", "E0E0E0E0F1F1F1F1", "1F1F1F1F0E0E0E0E",
                             "011F011F010E010E", "E0FEE0FEF1FEF1FE", "FE1FFE1FFE0EFE0E"}) {
        Bytes key = Hex(weak);
        EXPECT_FALSE(shim::DesEncrypt(key, Bytes(8)).has_value()) << weak;
        EXPECT_FALSE(NettleDes(key, Bytes(8)).has_value()) << weak;
        // The lowest bit of each byte is DES parity and takes no part in the cipher: 0x01 becomes
        // 0x00 and 0xFE becomes 0xFF. The check below asks for nettle's verdict, whichever it is.
        for (auto& b : key)
            b ^= 1;
        EXPECT_EQ(shim::DesEncrypt(key, Bytes(8)).has_value(), NettleDes(key, Bytes(8)).has_value()) << weak;
    }
}

TEST(NettleStandIn, Base64MatchesNettleOnGoodAndBrokenText) {
    std::mt19937 rng(3);
    for (size_t n = 0; n < 40; ++n) {
        const Bytes data = RandomBytes(rng, n);
        std::string nettle(BASE64_ENCODE_RAW_LENGTH(n), '\0');
        base64_encode_raw(nettle.data(), n, data.data());
        ASSERT_EQ(shim::Base64Encode(data), nettle);
        // An empty optional never equals a vector, so a refusal fails here too. For n = 0 the
        // result must be an optional holding an empty vector.
        EXPECT_EQ(shim::Base64Decode(nettle), data);
    }
    // No answers are written down: nettle's decoder decides, and both the refusal and the bytes
    // must agree. "QR==", for one, has non-zero bits left over under its padding.
    for (const char* text :
         {"", "QQ==", "QQ=", "QQ", "QR==", "QQ==QQ==", "Q===", "=QQ=", "QUJD\nREVG", " QUJD ", "QUJD!",
          "QUJ-", "QUJDRA=", "QUJDRA==\n", "QQ= =", "A", "AB", "ABC", "ABCD"})
        EXPECT_EQ(shim::Base64Decode(text), NettleBase64Decode(text)) << '"' << text << '"';
}

// The browser build's floating-point parse, against the standard library's own from_chars.
TEST(FloatingParse, AgreesWithFromCharsGeneralForm) {
    for (const char* text : {"0",        "-0",    "1.5",    "-2e3",  ".5",     "5.",   "1e-5", "3.4e38",
                             "3.5e38",   "1e-50", "1e-320", "1e400", "-1e400", "inf",  "-inf", "nan",
                             "Infinity", "+1",    " 1",     "1 ",    "0x10",   "1e",   "e5",   "-",
                             ".",        "",      "1.2.3",  "--1",   "12abc",  "1e+5", "1E5"}) {
        // Both widths are tried because their ranges differ: 3.5e38 is too large for a float but
        // fits a double, and 1e400 fits neither.
        for (int width : {4, 8}) {
            double expected = 0;
            bool ok;
            if (width == 4) {
                float f = 0;
                auto [end, ec] = std::from_chars(text, text + std::strlen(text), f);
                // from_chars stops without an error at the first character it can't use, as at the
                // "a" of "12abc". Requiring the terminator at end makes such text a failure.
                ok = ec == std::errc() && *end == '\0';
                expected = f;
            } else {
                auto [end, ec] = std::from_chars(text, text + std::strlen(text), expected);
                ok = ec == std::errc() && *end == '\0';
            }
            std::optional<double> got;
            if (width == 4) {
                if (auto f = quokka::engine::ParseNumber<float>(text)) got = *f;
            } else {
                got = quokka::engine::ParseNumber<double>(text);
            }
            ASSERT_EQ(got.has_value(), ok) << '"' << text << "\" width " << width;
            // Widening a float to double is exact, so plain equality works at both widths. NaN
            // equals nothing, itself included, and is left out. The sign of zero goes unchecked,
            // since -0 equals 0.
            if (ok && !std::isnan(expected)) EXPECT_EQ(*got, expected) << '"' << text << '"';
        }
    }
}

} // namespace
