// The browser build's own MD5 in the shape of nettle's (see base64.h).
#pragma once
#include <cstddef>
#include <cstdint>

#define MD5_DIGEST_SIZE 16

namespace quokka::browser::nettle {

struct md5_ctx {
    uint32_t state[4];
    uint64_t count;
    uint8_t block[64];
};

void md5_init(md5_ctx* ctx);
void md5_update(md5_ctx* ctx, size_t length, const uint8_t* data);
// Writes the digest (up to 16 bytes) and starts the context again.
void md5_digest(md5_ctx* ctx, size_t length, uint8_t* digest);

} // namespace quokka::browser::nettle

// In nettle these are global C names: the cipher calls them so.
using namespace quokka::browser::nettle;
