/*
 * Checks Base64 encoding and decoding against known pairs, all byte values and malformed text that
 * must be refused.
 */
#include <gtest/gtest.h>

#include "platform/Base64.h"

namespace quokka::platform {
namespace {

std::vector<uint8_t> Of(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, coded] : vectors) {
        EXPECT_EQ(Base64::Encode(Of(plain)), coded);
        EXPECT_EQ(Base64::Decode(coded), Of(plain)) << coded;
    }
    // Covers bytes of 0x80 and above, which the text vectors do not reach.
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(Base64::Decode(Base64::Encode(all)), all);
    // Line breaks between groups are skipped when decoding.
    EXPECT_EQ(Base64::Decode("Zm9v\r\nYmFy"), Of("foobar"));
}

// The refused forms include missing or surplus padding, data after padding, a lone fifth character
// and the URL-safe '-'. Each must give no value, not a partial result.
TEST(Base64, RefusesMalformedText) {
    for (const char* bad : {"Zm9", "Zg=", "Z===", "Zg==Zg==", "Zm9v!", "Zg=a", "=Zg=", "Zm-v", "Zm9vY"})
        EXPECT_FALSE(Base64::Decode(bad).has_value()) << bad;
}

} // namespace
} // namespace quokka::platform
