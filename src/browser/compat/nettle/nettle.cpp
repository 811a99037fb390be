// Base64, single DES, MD5 and HMAC-SHA256 for the browser build, as nettle's functions of
// the same names behave (tests/browser compares them with nettle).
#include <cmath>
#include <cstring>

#include "nettle/base64.h"
#include "nettle/des.h"
#include "nettle/hmac.h"
#include "nettle/md5.h"

namespace quokka::browser::nettle {

// ---- Base64
namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// These are negative so they cannot be mistaken for a six-bit value, which runs from 0 to 63.
constexpr int kInvalid = -1, kSpace = -2, kEnd = -3;

int Decoded(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return kEnd;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') return kSpace;
    return kInvalid;
}
} // namespace

// Writes exactly BASE64_ENCODE_RAW_LENGTH(length) characters with no terminating zero, so the
// caller must size dst and end the string itself. A length of 0 writes nothing.
void base64_encode_raw(char* dst, size_t length, const uint8_t* src) {
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes make a 24-bit number that is cut into four six-bit indexes. The top one
        // needs no mask, as nothing lies above bit 23.
        const unsigned w = (src[i] << 16) | (src[i + 1] << 8) | src[i + 2];
        *dst++ = kAlphabet[w >> 18];
        *dst++ = kAlphabet[(w >> 12) & 63];
        *dst++ = kAlphabet[(w >> 6) & 63];
        *dst++ = kAlphabet[w & 63];
    }
    // One byte over gives two characters and two signs of padding. The missing low bits go in as
    // zeros: "M" is 77, whose top six bits are 19 (T) and whose last two, widened to six, are 16
    // (Q), so the text is "TQ==".
    if (length - i == 1) {
        const unsigned w = src[i] << 16;
        *dst++ = kAlphabet[w >> 18];
        *dst++ = kAlphabet[(w >> 12) & 63];
        *dst++ = '=';
        *dst++ = '=';
    } else if (length - i == 2) {
        const unsigned w = (src[i] << 16) | (src[i + 1] << 8);
        *dst++ = kAlphabet[w >> 18];
        *dst++ = kAlphabet[(w >> 12) & 63];
        *dst++ = kAlphabet[(w >> 6) & 63];
        *dst++ = '=';
    }
}

void base64_decode_init(base64_decode_ctx* ctx) {
    ctx->word = ctx->bits = ctx->padding = 0;
}

// Decodes a piece of text and may be called again with the next piece, since unfinished bits stay
// in ctx. On failure it returns at once: *dstLength is not written, though dst may already hold
// some bytes and ctx has moved on, so call base64_decode_init before using it again.
int base64_decode_update(base64_decode_ctx* ctx, size_t* dstLength, uint8_t* dst, size_t srcLength,
                         const char* src) {
    size_t done = 0;
    for (size_t i = 0; i < srcLength; ++i) {
        const int data = Decoded(static_cast<unsigned char>(src[i]));
        if (data == kSpace) continue;
        if (data == kInvalid) return 0;
        if (data == kEnd) {
            // At most two, and only where bits are left that are all zero.
            if (!ctx->bits || ctx->padding > 2) return 0;
            // The bits left over must be zero, so that one byte string has one spelling. "TWE="
            // passes, but "TWF=" ends in the bits 01 and is refused.
            if (ctx->word & ((1u << ctx->bits) - 1)) return 0;
            ctx->padding++;
            // Each padding sign accounts for two of the left-over bits: two characters leave 12 -
            // 8 = 4 bits and need two signs, three leave 18 - 16 = 2 and need one.
            ctx->bits -= 2;
            continue;
        }
        // Once padding has been seen only blanks or more padding may follow. A second padded text
        // needs base64_decode_init first.
        if (ctx->padding) return 0;
        // Old bits are shifted out at the top of word and never cleared; only the lowest `bits`
        // bits still count. For "TWE=", T and W give 19 * 64 + 22 = 1238 with 12 bits, and 1238 >>
        // 4 is 77, the letter M, with 4 bits kept for the next byte.
        ctx->word = (ctx->word << 6) | static_cast<unsigned>(data);
        ctx->bits += 6;
        if (ctx->bits >= 8) {
            ctx->bits -= 8;
            dst[done++] = static_cast<uint8_t>(ctx->word >> ctx->bits);
        }
    }
    *dstLength = done;
    return 1;
}

// Text cut short leaves bits behind: "TWE" without its padding still has two, so this gives 0.
int base64_decode_final(base64_decode_ctx* ctx) {
    return ctx->bits == 0;
}

// ---- DES, bit by bit from the standard's tables: it ciphers a few short texts a session.
namespace {
// All the permutation tables count bits from 1 at the most significant end, as Permute expects.
// kFP undoes kIP: kIP sends bit 58 to place 1, and entry 58 of kFP is 1.
const uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
const uint8_t kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                         38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                         36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                         34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
// Widens 32 bits to 48: each group of six is four bits of the half block plus the neighbour on
// either side, wrapping round at 32 and 1.
const uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                        12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                        22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
const uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                        2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
// Names no multiple of 8, so the lowest bit of each key byte, the parity bit, never reaches the
// subkeys.
const uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                          35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                          46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// The shifts add up to 28, the width of a key half, so after the sixteenth round both halves are
// back where they began.
const uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is four rows of sixteen laid end to end, though the source lines break elsewhere.
// Feistel indexes it as row * 16 + column.
const uint8_t kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Takes the bits of `in` (numbered from 1 at the top of its `inBits`) that the table names.
uint64_t Permute(uint64_t in, int inBits, const uint8_t* table, int outBits) {
    // The first table entry ends up as the highest of the outBits result bits. With kE, entry 32
    // of a 32-bit input means a shift by 0, so the lowest input bit lands at bit 47 of the output.
    uint64_t out = 0;
    for (int i = 0; i < outBits; ++i)
        out = (out << 1) | ((in >> (inBits - table[i])) & 1);
    return out;
}

// The round function: widen the half block, mix in the subkey, replace each six bits by four
// through the boxes, then scatter the 32 bits with kP.
uint32_t Feistel(uint32_t r, uint64_t subkey) {
    const uint64_t x = Permute(r, 32, kE, 48) ^ subkey;
    uint32_t s = 0;
    for (int box = 0; box < 8; ++box) {
        const unsigned six = (x >> (42 - 6 * box)) & 63;
        // The outer two bits choose the row and the middle four the column. For six = 27 (011011)
        // the row is 1 and the column 13, so the first box is read at 29 and gives 5.
        const unsigned row = ((six >> 4) & 2) | (six & 1);
        const unsigned column = (six >> 1) & 15;
        s = (s << 4) | kS[box][row * 16 + column];
    }
    return static_cast<uint32_t>(Permute(s, 32, kP, 32));
}

// Runs one block through the sixteen rounds. Each round changes one half only by XOR with a
// function of the other, so the same loop undoes itself when the subkeys are taken in reverse;
// Feistel needs no inverse.
uint64_t Block(const des_ctx* ctx, uint64_t in, bool decrypt) {
    const uint64_t ip = Permute(in, 64, kIP, 64);
    uint32_t l = static_cast<uint32_t>(ip >> 32), r = static_cast<uint32_t>(ip);
    for (int round = 0; round < 16; ++round) {
        const uint32_t next = l ^ Feistel(r, ctx->subkeys[decrypt ? 15 - round : round]);
        l = r;
        r = next;
    }
    // The halves are joined in swapped order, r on top. Without this swap the decrypting pass
    // would not start from the halves the encrypting one ended with.
    return Permute((uint64_t{r} << 32) | l, 64, kFP, 64);
}

// Handles whole blocks only, each by itself: with a length of 20, 16 bytes are written and the
// last 4 are left alone. A block is read completely before it is written, so dst may equal src.
// Bytes are packed with the first at the top, which the bit numbering of the tables relies on.
void Crypt(const des_ctx* ctx, size_t length, uint8_t* dst, const uint8_t* src, bool decrypt) {
    for (size_t at = 0; at + DES_BLOCK_SIZE <= length; at += DES_BLOCK_SIZE) {
        uint64_t in = 0;
        for (int i = 0; i < 8; ++i)
            in = (in << 8) | src[at + i];
        uint64_t out = Block(ctx, in, decrypt);
        for (int i = 7; i >= 0; --i, out >>= 8)
            dst[at + i] = static_cast<uint8_t>(out);
    }
}

// The four weak and twelve semi-weak keys, parity bits cleared.
const uint64_t kWeak[16] = {
    0x0000000000000000, 0xFEFEFEFEFEFEFEFE, 0xE0E0E0E0F0F0F0F0, 0x1E1E1E1E0E0E0E0E,
    0x001E001E000E000E, 0x1E001E000E000E00, 0x00E000E000F000F0, 0xE000E000F000F000,
    0x00FE00FE00FE00FE, 0xFE00FE00FE00FE00, 0x1EE01EE00EF00EF0, 0xE01EE01EF00EF00E,
    0x1EFE1EFE0EFE0EFE, 0xFE1EFE1EFE0EFE0E, 0xE0FEE0FEF0FEF0FE, 0xFEE0FEE0FEF0FEF0,
};
} // namespace

// Fills all sixteen subkeys before it looks for weak keys, so a 0 is a report about the key and
// the schedule is there either way.
int des_set_key(des_ctx* ctx, const uint8_t* key) {
    uint64_t k = 0;
    for (int i = 0; i < 8; ++i)
        k = (k << 8) | key[i];
    // Clears the parity bits to match the form of kWeak, so that key bytes 0x1F and 0x1E compare
    // alike.
    const uint64_t stripped = k & 0xFEFEFEFEFEFEFEFEull;
    uint64_t cd = Permute(k, 64, kPC1, 56);
    uint32_t c = static_cast<uint32_t>(cd >> 28), d = static_cast<uint32_t>(cd & 0x0FFFFFFF);
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < kShifts[round]; ++s) {
            // Rotates within 28 bits: the mask drops what was shifted past bit 27, which c >> 27
            // has already brought back at the bottom. The rotation carries on from round to round,
            // so the subkeys must be made in order.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        ctx->subkeys[round] = Permute((uint64_t{c} << 28) | d, 56, kPC2, 48);
    }
    for (uint64_t weak : kWeak)
        if (stripped == weak) return 0;
    return 1;
}

void des_encrypt(const des_ctx* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
    Crypt(ctx, length, dst, src, false);
}

void des_decrypt(const des_ctx* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
    Crypt(ctx, length, dst, src, true);
}

// ---- MD5 and SHA-256: one block function each and the shared padding.
namespace {
// Valid for n from 1 to 31, as a shift by 32 is undefined. The callers here use 4 to 23, and
// Rotr's use 2 to 25.
uint32_t Rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}
uint32_t Rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Mixes one 64-byte block into the four state words. p must have 64 readable bytes.
void Md5Block(uint32_t* state, const uint8_t* p) {
    static const int kR[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                               5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                               4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                               6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    // Built once, on the first call: entry i is the whole part of |sin(i + 1)| * 2^32, with the
    // angle in radians. The first is 0xd76aa478.
    static const auto kT = [] {
        struct Table {
            uint32_t v[64];
        } t{};
        for (int i = 0; i < 64; ++i)
            t.v[i] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
        return t;
    }();
    uint32_t m[16];
    // MD5 reads its words little-endian: bytes 01 02 03 04 become 0x04030201. The top byte is made
    // unsigned first, because shifting it as an int could reach the sign bit.
    for (int i = 0; i < 16; ++i)
        m[i] = p[4 * i] | (p[4 * i + 1] << 8) | (p[4 * i + 2] << 16) | (uint32_t{p[4 * i + 3]} << 24);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each group of sixteen steps takes every message word once in an order of its own;
            // this one starts at word 1 (81 % 16), then 6, then 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The order matters: b must still be the old one when c takes it, and a is replaced last
        // because the sum for the new b uses the old a.
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kT.v[i] + m[g], kR[i]);
        a = next;
    }
    // Adding to the old state, not replacing it, chains this block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

const uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

void Sha256Block(uint32_t* state, const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t{p[4 * i]} << 24) | (p[4 * i + 1] << 16) | (p[4 * i + 2] << 8) | p[4 * i + 3];
    // Stretches the 16 message words to 64. Each new word needs those 2, 7, 15 and 16 places back,
    // so they are made in rising order.
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t v[8];
    std::memcpy(v, state, sizeof v);
    for (int i = 0; i < 64; ++i) {
        const uint32_t s1 = Rotr(v[4], 6) ^ Rotr(v[4], 11) ^ Rotr(v[4], 25);
        const uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
        const uint32_t t1 = v[7] + s1 + ch + kK[i] + w[i];
        const uint32_t s0 = Rotr(v[0], 2) ^ Rotr(v[0], 13) ^ Rotr(v[0], 22);
        const uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
        // Moves all eight working words down one place, dropping the last, whose value is already
        // in t1. The old fourth word is now v[4] and gets t1 added, while v[0] is overwritten. The
        // sums above must therefore be taken before the move.
        std::memmove(v + 1, v, 7 * sizeof(uint32_t));
        v[4] += t1;
        v[0] = t1 + s0 + maj;
    }
    for (int i = 0; i < 8; ++i)
        state[i] += v[i];
}

// Both hashes take 64-byte blocks; `count` is the bytes taken so far.
template <class Ctx>
void Update(Ctx* ctx, size_t length, const uint8_t* data, void (*block)(uint32_t*, const uint8_t*)) {
    while (length > 0) {
        const size_t used = ctx->count % 64;
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(ctx->block + used, data, take);
        ctx->count += take;
        data += take;
        length -= take;
        if (ctx->count % 64 == 0) block(ctx->state, ctx->block);
    }
}

// The padding and the length, little-endian for MD5, big-endian for SHA-256.
template <class Ctx> void Pad(Ctx* ctx, bool bigEndian, void (*block)(uint32_t*, const uint8_t*)) {
    // Taken first, since the Update below also counts the padding and would spoil the message
    // length.
    const uint64_t bits = ctx->count * 8;
    uint8_t tail[72] = {0x80};
    const size_t used = ctx->count % 64;
    // Pads up to 8 bytes short of a block's end, into a further block if 56 or more bytes are in
    // use. After 3 bytes the padding is 53, and 3 + 53 + 8 = 64. After 56 it is 64, the longest,
    // which with the length fills all 72 bytes of tail.
    const size_t padLength = (used < 56 ? 56 : 120) - used;
    for (int i = 0; i < 8; ++i)
        tail[padLength + i] = static_cast<uint8_t>(bigEndian ? bits >> (56 - 8 * i) : bits >> (8 * i));
    Update(ctx, padLength + 8, tail, block);
}

// The block buffer needs no clearing: with count at 0, Update writes its bytes before they are
// hashed.
void Sha256Init(sha256_ctx* ctx) {
    static const uint32_t kInit[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(ctx->state, kInit, sizeof kInit);
    ctx->count = 0;
}

// Consumes the context: the padding is now part of state and count, so it must be set anew before
// taking another message. The callers here drop or overwrite it.
void Sha256Digest(sha256_ctx* ctx, uint8_t* out) {
    Pad(ctx, true, Sha256Block);
    for (int i = 0; i < 32; ++i)
        out[i] = static_cast<uint8_t>(ctx->state[i / 4] >> (24 - 8 * (i % 4)));
}
} // namespace

void md5_init(md5_ctx* ctx) {
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    ctx->count = 0;
}

void md5_update(md5_ctx* ctx, size_t length, const uint8_t* data) {
    Update(ctx, length, data, Md5Block);
}

// The digest is built whole and then cut, so a shorter length gives its first bytes, and a longer
// one still writes only 16.
void md5_digest(md5_ctx* ctx, size_t length, uint8_t* digest) {
    Pad(ctx, false, Md5Block);
    uint8_t out[MD5_DIGEST_SIZE];
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<uint8_t>(ctx->state[i / 4] >> (8 * (i % 4)));
    std::memcpy(digest, out, length < sizeof out ? length : sizeof out);
    md5_init(ctx);
}

// Prepares both halves of the HMAC. A key over 64 bytes is replaced by its 32-byte hash, and
// shorter ones are filled up with zeros; one of exactly 64 is used as it is.
void hmac_sha256_set_key(hmac_sha256_ctx* ctx, size_t keyLength, const uint8_t* key) {
    uint8_t block[SHA256_BLOCK_SIZE] = {};
    if (keyLength > SHA256_BLOCK_SIZE) {
        sha256_ctx h;
        Sha256Init(&h);
        Update(&h, keyLength, key, Sha256Block);
        Sha256Digest(&h, block);
    } else if (keyLength > 0) { // an empty key may come as a null pointer
        std::memcpy(block, key, keyLength);
    }
    uint8_t pad[SHA256_BLOCK_SIZE];
    for (int i = 0; i < SHA256_BLOCK_SIZE; ++i)
        pad[i] = block[i] ^ 0x36;
    // The inner and outer contexts are kept just after their padded key block, so later messages
    // under this key need not hash it again. Their count is 64, which lets Pad include that block
    // in the length.
    Sha256Init(&ctx->inner);
    Update(&ctx->inner, sizeof pad, pad, Sha256Block);
    for (int i = 0; i < SHA256_BLOCK_SIZE; ++i)
        pad[i] = block[i] ^ 0x5c;
    Sha256Init(&ctx->outer);
    Update(&ctx->outer, sizeof pad, pad, Sha256Block);
    ctx->state = ctx->inner;
}

// Needs hmac_sha256_set_key first, which gives ctx->state its starting value.
void hmac_sha256_update(hmac_sha256_ctx* ctx, size_t length, const uint8_t* data) {
    Update(&ctx->state, length, data, Sha256Block);
}

void hmac_sha256_digest(hmac_sha256_ctx* ctx, size_t length, uint8_t* digest) {
    uint8_t inner[SHA256_DIGEST_SIZE];
    Sha256Digest(&ctx->state, inner);
    // Works on a copy, so that ctx->outer still stands just after the key block for the next
    // message.
    sha256_ctx outer = ctx->outer;
    Update(&outer, sizeof inner, inner, Sha256Block);
    uint8_t out[SHA256_DIGEST_SIZE];
    Sha256Digest(&outer, out);
    std::memcpy(digest, out, length < sizeof out ? length : sizeof out);
    ctx->state = ctx->inner;
}

} // namespace quokka::browser::nettle
