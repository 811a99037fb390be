#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quokka::records {

// Little-endian integers and floats and fixed-width strings in byte buffers; every
// operation advances the index it is given. Out-of-range access throws.
class ByteUtil {
public:
    using Buffer = std::vector<uint8_t>;
    static void PutInt(Buffer& buffer, int& i, int32_t x);
    static int32_t GetInt(const Buffer& buffer, int& i);
    static void PutFloat(Buffer& buffer, int& i, float x);
    static float GetFloat(const Buffer& buffer, int& i);
    // Zero bytes from i up to, not including, the absolute index targetIndex.
    static void PutZeros(Buffer& buffer, int& i, int targetIndex);
    // Exactly maxBytes bytes: the string, then zeros. With ascii each character is one
    // byte (its low 8 bits); otherwise the UTF-8 bytes. Too long a string throws.
    static void PutString(Buffer& buffer, int& i, const std::string& str, int maxBytes, bool ascii);
    // The bytes up to the first zero within maxBytes; advances i by maxBytes.
    static std::string GetString(const Buffer& buffer, int& i, int maxBytes);
};

} // namespace quokka::records
