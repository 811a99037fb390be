/*
 * Turns bytes into Base64 text and back. Encode takes three bytes at a time as two 12-bit halves
 * and copies a ready pair of characters for each, then finishes one or two left-over bytes by
 * hand. Decode gathers six bits per character and writes three bytes on each fourth digit. Both
 * size their output before the loop and write through a raw pointer.
 */
#include "platform/Base64.h"

#include <array>
#include <cstring>

namespace quokka::platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// -1 marks bytes outside the alphabet, which Decode tells by the sign.
constexpr auto kDigits = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 64; ++i)
        t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
}();

int Digit(char c) {
    return kDigits[static_cast<uint8_t>(c)];
}

// The two characters of every 12 bits, as they lie in memory: half the lookups and stores.
const std::array<uint16_t, 4096>& CharPairs() {
    static const std::array<uint16_t, 4096> table = [] {
        std::array<uint16_t, 4096> t{};
        for (size_t i = 0; i < t.size(); ++i) {
            const char pair[2] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
            std::memcpy(&t[i], pair, 2);
        }
        return t;
    }();
    return table;
}

} // namespace

std::string Base64::Encode(std::span<const uint8_t> bytes) {
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters. The '=' fill stays
    // wherever the tail writes no digit.
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    const auto& pairs = CharPairs();
    char* o = out.data();
    const uint8_t* in = bytes.data();
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, o += 4) {
        uint32_t n = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        std::memcpy(o, &pairs[n >> 12], 2);
        std::memcpy(o + 2, &pairs[n & 4095], 2);
    }
    size_t rest = bytes.size() - i;
    if (rest) {
        uint32_t n = in[i] << 16;
        if (rest == 2) n |= in[i + 1] << 8;
        o[0] = kAlphabet[n >> 18];
        o[1] = kAlphabet[(n >> 12) & 63];
        if (rest == 2) o[2] = kAlphabet[(n >> 6) & 63];
    }
    return out;
}

std::optional<std::vector<uint8_t>> Base64::Decode(std::string_view text) {
    // An upper bound: the extra 3 bytes cover what the division rounds off, and whitespace only
    // makes the result shorter.
    std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
    uint8_t* o = out.data();
    uint32_t acc = 0;
    int digits = 0;
    int padding = 0;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '=') {
            // Padding only completes the last group of four.
            if (digits < 2 || ++padding + digits > 4) return std::nullopt;
            continue;
        }
        int d = Digit(c);
        if (d < 0 || padding) return std::nullopt;
        acc = (acc << 6) | d;
        if (++digits == 4) {
            o[0] = acc >> 16;
            o[1] = (acc >> 8) & 0xff;
            o[2] = acc & 0xff;
            o += 3;
            acc = 0;
            digits = 0;
        }
    }
    if (padding) {
        if (digits + padding != 4) return std::nullopt;
        // Lifts the short group to 24 bits: "TQ==" holds 12 bits, is shifted by 12 and yields the
        // single byte 77.
        acc <<= 6 * padding;
        *o++ = acc >> 16;
        if (digits == 3) *o++ = (acc >> 8) & 0xff;
    } else if (digits) {
        return std::nullopt;
    }
    out.resize(o - out.data());
    return out;
}

} // namespace quokka::platform
