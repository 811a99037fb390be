#include "platform/Base64.h"

namespace quokka::platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string Base64::Encode(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest) {
        uint32_t n = bytes[i] << 16;
        if (rest == 2) n |= bytes[i + 1] << 8;
        out += kAlphabet[n >> 18];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<uint8_t>> Base64::Decode(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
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
            out.push_back(acc >> 16);
            out.push_back((acc >> 8) & 0xff);
            out.push_back(acc & 0xff);
            acc = 0;
            digits = 0;
        }
    }
    if (padding) {
        if (digits + padding != 4) return std::nullopt;
        acc <<= 6 * padding;
        out.push_back(acc >> 16);
        if (digits == 3) out.push_back((acc >> 8) & 0xff);
    } else if (digits) {
        return std::nullopt;
    }
    return out;
}

} // namespace quokka::platform
