// The browser build's own Base64 in the shape of nettle's, for the statistics client's
// cipher (the browser build has no nettle). It lives in a namespace of its own, so a native
// test can link it beside nettle and compare.
#pragma once
#include <cstddef>
#include <cstdint>

#define BASE64_ENCODE_RAW_LENGTH(length) ((((length) + 2) / 3) * 4)
#define BASE64_DECODE_LENGTH(length) ((((length) + 1) * 6) / 8)

namespace quokka::browser::nettle {

struct base64_decode_ctx {
    unsigned word;
    unsigned bits;
    unsigned padding;
};

void base64_encode_raw(char* dst, size_t length, const uint8_t* src);
void base64_decode_init(base64_decode_ctx* ctx);
// 1, or 0 on a character outside the alphabet, blanks and padding.
int base64_decode_update(base64_decode_ctx* ctx, size_t* dstLength, uint8_t* dst, size_t srcLength,
                         const char* src);
// 1 when the text ended on a whole group.
int base64_decode_final(base64_decode_ctx* ctx);

} // namespace quokka::browser::nettle

// In nettle these are global C names: the cipher calls them so.
using namespace quokka::browser::nettle;
