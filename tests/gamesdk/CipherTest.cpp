/*
 * Pins down the cipher helpers: Base64 in two alphabets, DES with padding, key parity, MD5 and
 * HMAC-SHA256. Fixed expected values keep the output compatible with other implementations, and
 * round trips check the way back. Failures are reported in two ways that callers must tell apart:
 * bad Base64 and short key material throw std::invalid_argument, while DES returns empty bytes.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "gamesdk/Cipher.h"

using quokka::gamesdk::Bytes;
using quokka::gamesdk::Cipher;

namespace {
// Writes the high four bits of each byte first, so 0xFB becomes "fb".
std::string Hex(const Bytes& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t x : b) {
        s += d[x >> 4];
        s += d[x & 15];
    }
    return s;
}
} // namespace

TEST(Cipher, Base64BothAlphabets) {
    // The bits of FB FF split into 62, 63 and 60. The first two are exactly the values on which
    // the alphabets differ: "+/" in the standard one, "-_" in the URL one, which also drops the
    // "=" padding.
    Bytes fbff{0xFB, 0xFF};
    EXPECT_EQ(Cipher::BytesToBase64String(fbff, false), "+/8=");
    EXPECT_EQ(Cipher::BytesToBase64String(fbff, true), "-_8");
    EXPECT_EQ(Cipher::BytesFromBase64String("-_8", true), fbff);
    EXPECT_EQ(Cipher::BytesFromBase64String("+/8=", false), fbff);
    EXPECT_EQ(Cipher::BytesToBase64String({}, false), "");
    EXPECT_EQ(Cipher::BytesToBase64String({}, true), "");
    EXPECT_TRUE(Cipher::BytesFromBase64String("", true).empty());
    EXPECT_EQ(Cipher::FromBase64String(Cipher::ToBase64String("Grüße", true), true), "Grüße");
}

TEST(Cipher, Base64ErrorsRaise) {
    try {
        // Five characters leave one over after a group of four, and a single character holds six
        // bits, too few for a byte.
        Cipher::BytesFromBase64String("abcde", true);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "FromBase64String: Bad base64 string: abcde");
    }
    // Three separate reasons to refuse standard Base64: a character of neither alphabet,
    // characters of the URL alphabet, and missing padding.
    EXPECT_THROW(Cipher::BytesFromBase64String("ab$d", false), std::invalid_argument);
    EXPECT_THROW(Cipher::BytesFromBase64String("-_8=", false), std::invalid_argument);
    EXPECT_THROW(Cipher::BytesFromBase64String("abc", false), std::invalid_argument);
}

// Expected values from `openssl enc -des-ecb -K <hex key>` and `openssl dgst`.
TEST(Cipher, DesMatchesOpenssl) {
    // The texts cover several lengths: "hello" fills up to one 8-byte block, while "abcdefgh" is
    // already a full block and gets a second one of padding, hence the longer result.
    struct Case {
        const char* plain;
        const char* key;
        const char* expectBase64;
    } cases[] = {
        {"hello", "12345678", "uhbGoCVxJa8="},
        {"abcdefgh", "12345678", "lNRDa8O1tpP+uVm31GQvyw=="},
        {"Grüße, 世界", "12345678", "1jeEGIxHzrKqmsWplFrCJA=="},
        {"[{\"pn\":1}]", "k3y!Quok", "hGAv5UkOmER1Dh1q8g3fUw=="},
    };
    for (const auto& c : cases) {
        Bytes enc = Cipher::EncryptDES(c.plain, std::string_view(c.key));
        EXPECT_EQ(Cipher::BytesToBase64String(enc, false), c.expectBase64) << c.plain;
        EXPECT_EQ(Cipher::GetString(Cipher::DecryptDES(enc, std::string_view(c.key))), c.plain);
    }
}

TEST(Cipher, DesEdgeCasesGiveEmptyBytes) {
    EXPECT_EQ(Cipher::EncryptDES("12345", std::string_view("abcdefgh")).size(), 8u);
    EXPECT_EQ(Cipher::EncryptDES("12345678", std::string_view("abcdefgh")).size(), 16u);
    // A seven-byte key, an empty text and an empty key all give empty bytes without an exception.
    EXPECT_TRUE(Cipher::EncryptDES("12345", std::string_view("abcdefg")).empty());
    EXPECT_TRUE(Cipher::EncryptDES("", std::string_view("abcdefgh")).empty());
    EXPECT_TRUE(Cipher::EncryptDES("12345", std::string_view("")).empty());
    // A weak DES key is refused.
    Bytes weak{0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    EXPECT_TRUE(Cipher::DES(Cipher::GetBytes("12345"), weak, true).empty());
    // 8 bytes that decipher to something not ending in valid padding.
    Bytes garbage = Cipher::DES(Cipher::GetBytes("12345678"), Cipher::GetBytes("abcdefgh"), true);
    // Eight bytes encipher to two blocks. Cutting off the padding block leaves one that deciphers
    // to "12345678", whose last byte, 0x38, is no valid padding length.
    garbage.resize(8);
    Bytes notPadded = Cipher::DecryptDES(garbage, std::string_view("abcdefgh"));
    EXPECT_TRUE(notPadded.empty());
    EXPECT_TRUE(Cipher::DecryptDES(Bytes{1, 2, 3}, std::string_view("abcdefgh")).empty());
}

TEST(Cipher, ParityAndKeyMaking) {
    Bytes k{0x00, 0xFF, 0x01, 0xFE, 0x02, 0x03, 0x80, 0x7F};
    // The lowest bit of each byte is chosen to make its number of one bits odd: 0x00 becomes 01,
    // 0xFF becomes fe, 0x03 becomes 02, and 0x80 stays as it is.
    Cipher::SetParityBit(k, 0);
    EXPECT_EQ(Hex(k), "01fe01fe0202807f");
    Bytes ten{0x10, 0x11, 0x00, 0xFF, 0x01, 0xFE, 0x02, 0x03, 0x80, 0x7F};
    Bytes copy = ten;
    // A key needs eight bytes from the offset on. Ten bytes leave seven at offset 3 and exactly
    // eight at offset 2.
    EXPECT_THROW(Cipher::MakeDesKey(ten, 3), std::invalid_argument);
    try {
        Cipher::MakeDesKey(ten, 3);
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Wrong key size");
    }
    EXPECT_EQ(Hex(Cipher::MakeDesKey(ten, 2)), "01fe01fe0202807f");
    // The parity change must go into a new array; the caller's key material stays as it was.
    EXPECT_EQ(ten, copy);
}

TEST(Cipher, DigestsMatchOpenssl) {
    // Empty text gives an empty string, not the MD5 digest of zero bytes.
    EXPECT_EQ(Cipher::HashMD5(""), "");
    EXPECT_EQ(Cipher::HashMD5("quokka"), "14c157e1fddbcfd99fa87c7d919d3d97");
    EXPECT_EQ(Cipher::HashMD5("Grüße, 世界"), "3f09d838cd485bfad6c29ac11286f1ac");
    EXPECT_EQ(Hex(Cipher::EncryptHmacSHA256("The quick brown fox jumps over the lazy dog", "key")),
              "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
    // The signed text has the same form as that of the A/B test request: method, path and query,
    // each ended by a line feed. The 32-byte digest becomes 43 characters without padding.
    EXPECT_EQ(Cipher::BytesToBase64String(Cipher::EncryptHmacSHA256("GET\n/cfg\na=1&b=2\n", "secret"), true),
              "Jr9hkmTA53bs3vZ3dkos6slq33WtNKl004Ircr_07tc");
}
