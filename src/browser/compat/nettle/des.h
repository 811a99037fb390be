// The browser build's own single DES in the shape of nettle's (see base64.h).
#pragma once
#include <cstddef>
#include <cstdint>

#define DES_KEY_SIZE 8
#define DES_BLOCK_SIZE 8

namespace quokka::browser::nettle {

struct des_ctx {
    uint64_t subkeys[16];
};

// 0 for a weak or semi-weak key (parity bits are ignored), else 1.
int des_set_key(des_ctx* ctx, const uint8_t* key);
// ECB over whole blocks.
void des_encrypt(const des_ctx* ctx, size_t length, uint8_t* dst, const uint8_t* src);
void des_decrypt(const des_ctx* ctx, size_t length, uint8_t* dst, const uint8_t* src);

} // namespace quokka::browser::nettle

// In nettle these are global C names: the cipher calls them so.
using namespace quokka::browser::nettle;
