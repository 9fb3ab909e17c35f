// The cryptographic primitives, from OpenSSL; see crypto.h.
#include "auth/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace auth {

// Constant because this implementation is built on OpenSSL. choose_password asks before it parses
// a stored hash.
bool crypto_available() {
    return true;
}

std::string random_bytes(std::size_t count) {
    std::string bytes(count, '\0');
    // Only a return of 1 means success; throwing otherwise keeps the zero-filled buffer from being
    // returned as random data. The count must fit an int.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("the system's random source failed");
    return bytes;
}

std::string pbkdf2_sha256(std::string_view password, std::string_view salt, unsigned iterations,
                          std::size_t length) {
    // The string is sized first because OpenSSL writes straight into it. The same password gives
    // the same bytes only with the same salt, iterations and length.
    std::string out(length, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          static_cast<int>(iterations), EVP_sha256(), static_cast<int>(length),
                          reinterpret_cast<unsigned char*>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

struct Hmac::State {
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* prepared = nullptr; // the key set; only copied after the constructor
    // Both free functions accept null, so a half-built state is released correctly when the
    // constructor throws.
    ~State() {
        EVP_MAC_CTX_free(prepared);
        EVP_MAC_free(mac);
    }
};

Hmac::Hmac(std::string_view key) : state_(std::make_unique<State>()) {
    state_->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (state_->mac) state_->prepared = EVP_MAC_CTX_new(state_->mac);
    // A writable array, since the parameter builder takes a non-const pointer; the length 0 makes
    // it measure the string itself.
    char digest_name[] = "SHA256";
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
                                 OSSL_PARAM_construct_end()};
    if (!state_->prepared ||
        EVP_MAC_init(state_->prepared, reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                     params) != 1)
        throw std::runtime_error("HMAC-SHA256 is not available");
}

Hmac::~Hmac() = default;

Digest Hmac::operator()(std::string_view data) const {
    Digest digest{};
    std::size_t length = 0;
    // Working on a copy leaves the keyed context ready for the next call, without setting the key
    // again.
    EVP_MAC_CTX* ctx = EVP_MAC_CTX_dup(state_->prepared);
    const bool done =
        ctx && EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1 &&
        EVP_MAC_final(ctx, digest.data(), &length, digest.size()) == 1 && length == digest.size();
    // Freed before the throw, so a failure does not leak the copy.
    EVP_MAC_CTX_free(ctx);
    if (!done) throw std::runtime_error("HMAC-SHA256 failed");
    return digest;
}

bool same_bytes(std::string_view a, std::string_view b) {
    // Sizes are compared first because CRYPTO_memcmp reads the same count from both. Its time does
    // not depend on where the bytes differ.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace auth
