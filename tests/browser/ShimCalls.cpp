/*
 * Runs the browser build's hash, cipher and base64 code over whole byte vectors, so that a test
 * can set each result beside nettle's. A function sets up its own context, feeds it and takes the
 * result within one call, so no state passes between calls. A refused key or text comes back as an
 * empty optional.
 */
#include "ShimCalls.h"

#include "browser/compat/nettle/base64.h"
#include "browser/compat/nettle/des.h"
#include "browser/compat/nettle/hmac.h"
#include "browser/compat/nettle/md5.h"

namespace shim {

Bytes Md5(const Bytes& data) {
    md5_ctx ctx;
    md5_init(&ctx);
    // In two parts: the block buffer's carry is what breaks first.
    md5_update(&ctx, data.size() / 2, data.data());
    md5_update(&ctx, data.size() - data.size() / 2, data.data() + data.size() / 2);
    Bytes out(MD5_DIGEST_SIZE);
    md5_digest(&ctx, out.size(), out.data());
    return out;
}

Bytes HmacSha256(const Bytes& key, const Bytes& data) {
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, key.size(), key.data());
    hmac_sha256_update(&ctx, data.size(), data.data());
    Bytes out(SHA256_DIGEST_SIZE);
    hmac_sha256_digest(&ctx, out.size(), out.data());
    return out;
}

static std::optional<Bytes> Des(const Bytes& key8, const Bytes& blocks, bool encrypt) {
    des_ctx ctx;
    // Only the pointer is passed, so key8 must hold eight bytes. The blocks must likewise be a
    // multiple of eight bytes long, as DES works on whole blocks.
    if (!des_set_key(&ctx, key8.data())) return std::nullopt;
    Bytes out(blocks.size());
    (encrypt ? des_encrypt : des_decrypt)(&ctx, blocks.size(), out.data(), blocks.data());
    return out;
}
std::optional<Bytes> DesEncrypt(const Bytes& key8, const Bytes& blocks) {
    return Des(key8, blocks, true);
}
std::optional<Bytes> DesDecrypt(const Bytes& key8, const Bytes& blocks) {
    return Des(key8, blocks, false);
}

std::string Base64Encode(const Bytes& data) {
    std::string out(BASE64_ENCODE_RAW_LENGTH(data.size()), '\0');
    base64_encode_raw(out.data(), data.size(), data.data());
    return out;
}

std::optional<Bytes> Base64Decode(const std::string& text) {
    Bytes out(BASE64_DECODE_LENGTH(text.size()));
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    // Goes in as the room in out and is afterwards the decoded byte count, which resize then cuts
    // the buffer to.
    size_t length = out.size();
    if (!base64_decode_update(&ctx, &length, out.data(), text.size(), text.data()) ||
        !base64_decode_final(&ctx))
        return std::nullopt;
    out.resize(length);
    return out;
}

} // namespace shim
