/*
 * Stores values at a running index in a buffer that the caller has already sized; nothing here
 * makes it grow. Bounds are checked before any byte is touched, and the index moves only after
 * success, so a throw leaves both as they were. Floats travel as the bit pattern of an integer. A
 * reader must use the same order and string widths as the writer, as no type or length is stored.
 */
#include "records/ByteUtil.h"

#include <cstring>
#include <stdexcept>

namespace quokka::records {
namespace {

void Need(const ByteUtil::Buffer& buffer, int i, int count) {
    // The sum is done in size_t so that it cannot overflow int. In a buffer of 10, index 6 with
    // count 4 just fits and index 7 throws.
    if (i < 0 || count < 0 || static_cast<size_t>(i) + static_cast<size_t>(count) > buffer.size())
        throw std::out_of_range("ByteUtil: index " + std::to_string(i) + "+" + std::to_string(count) +
                                " outside a buffer of " + std::to_string(buffer.size()));
}

// The code points of UTF-8 text; a stray byte counts as one character.
std::vector<uint32_t> CodePoints(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t k = 0; k < s.size();) {
        auto c = static_cast<uint8_t>(s[k]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the text counts its lead byte as one character, so
        // nothing past the end is read.
        if (k + len > s.size()) len = 1;
        // The mask strips the length bits: for C3 A9 it leaves 3, and 3 << 6 | 0x29 gives E9.
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (int j = 1; j < len; ++j)
            cp = cp << 6 | (static_cast<uint8_t>(s[k + j]) & 0x3F);
        out.push_back(cp);
        k += static_cast<size_t>(len);
    }
    return out;
}

} // namespace

void ByteUtil::PutInt(Buffer& buffer, int& i, int32_t x) {
    Need(buffer, i, 4);
    // Shifting the unsigned value keeps negative numbers well defined. 258 is stored as 02 01 00
    // 00.
    auto u = static_cast<uint32_t>(x);
    for (int k = 0; k < 4; ++k)
        buffer[static_cast<size_t>(i + k)] = static_cast<uint8_t>(u >> (8 * k));
    i += 4;
}

int32_t ByteUtil::GetInt(const Buffer& buffer, int& i) {
    Need(buffer, i, 4);
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k)
        u |= static_cast<uint32_t>(buffer[static_cast<size_t>(i + k)]) << (8 * k);
    i += 4;
    return static_cast<int32_t>(u);
}

void ByteUtil::PutFloat(Buffer& buffer, int& i, float x) {
    uint32_t u;
    // Copies the bits without converting the value: 1.0 becomes 3F800000, stored as 00 00 80 3F.
    std::memcpy(&u, &x, 4);
    PutInt(buffer, i, static_cast<int32_t>(u));
}

float ByteUtil::GetFloat(const Buffer& buffer, int& i) {
    auto u = static_cast<uint32_t>(GetInt(buffer, i));
    float x;
    std::memcpy(&x, &u, 4);
    return x;
}

void ByteUtil::PutZeros(Buffer& buffer, int& i, int targetIndex) {
    // A target at or before i changes nothing, so the index never moves back. From 5 to 8, bytes
    // 5, 6 and 7 are cleared.
    if (targetIndex <= i) return;
    Need(buffer, i, targetIndex - i);
    std::memset(buffer.data() + i, 0, static_cast<size_t>(targetIndex - i));
    i = targetIndex;
}

void ByteUtil::PutString(Buffer& buffer, int& i, const std::string& str, int maxBytes, bool ascii) {
    std::vector<uint32_t> chars = CodePoints(str);
    std::string bytes;
    // The limit counts characters here but bytes in the other branch: a two-byte "é" takes one
    // byte of the field with ascii and two without.
    if (ascii) {
        if (static_cast<int>(chars.size()) > maxBytes)
            throw std::length_error("string is too long, str=" + str + " str.Length=" +
                                    std::to_string(chars.size()) + " maxBytes=" + std::to_string(maxBytes));
        for (uint32_t c : chars)
            bytes.push_back(static_cast<char>(c & 0xFF));
    } else {
        if (static_cast<int>(str.size()) > maxBytes)
            throw std::length_error("string is too long, str=" + str +
                                    " str.Length=" + std::to_string(chars.size()) + " convertBytes.Length=" +
                                    std::to_string(str.size()) + " maxBytes=" + std::to_string(maxBytes));
        bytes = str;
    }
    Need(buffer, i, maxBytes);
    std::memcpy(buffer.data() + i, bytes.data(), bytes.size());
    // Clears old content from the rest of the field. A string of exactly maxBytes leaves no room
    // for a closing zero.
    std::memset(buffer.data() + i + bytes.size(), 0, static_cast<size_t>(maxBytes) - bytes.size());
    i += maxBytes;
}

std::string ByteUtil::GetString(const Buffer& buffer, int& i, int maxBytes) {
    Need(buffer, i, maxBytes);
    const char* start = reinterpret_cast<const char*>(buffer.data() + i);
    // The bounded search copes with a completely filled field, which has no zero. A zero inside a
    // stored string cuts it short on reading.
    size_t len = strnlen(start, static_cast<size_t>(maxBytes));
    // Skips the whole field whatever the string's length, to match PutString.
    i += maxBytes;
    return std::string(start, len);
}

} // namespace quokka::records
