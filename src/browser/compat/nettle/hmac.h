// The browser build's own HMAC-SHA256 in the shape of nettle's (see base64.h).
#pragma once
#include <cstddef>
#include <cstdint>

#define SHA256_DIGEST_SIZE 32
#define SHA256_BLOCK_SIZE 64

namespace quokka::browser::nettle {

struct sha256_ctx {
    uint32_t state[8];
    uint64_t count;
    uint8_t block[64];
};

struct hmac_sha256_ctx {
    sha256_ctx outer;
    sha256_ctx inner;
    sha256_ctx state;
};

void hmac_sha256_set_key(hmac_sha256_ctx* ctx, size_t keyLength, const uint8_t* key);
void hmac_sha256_update(hmac_sha256_ctx* ctx, size_t length, const uint8_t* data);
// Writes the MAC (up to 32 bytes) and starts again under the same key.
void hmac_sha256_digest(hmac_sha256_ctx* ctx, size_t length, uint8_t* digest);

} // namespace quokka::browser::nettle

// In nettle these are global C names: the cipher calls them so.
using namespace quokka::browser::nettle;
