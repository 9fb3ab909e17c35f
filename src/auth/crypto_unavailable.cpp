// The cryptographic primitives in a build without OpenSSL: none; see crypto.h.
#include "auth/crypto.h"

#include <stdexcept>

namespace auth {
namespace {

// Lets a build without OpenSSL still link: crypto_available() reports false, and the primitives
// that need the library all end in this throw. same_bytes() is plain C++ and works here too.
[[noreturn]] void unavailable() {
    throw std::runtime_error("this build of WinZorvelAPI has no OpenSSL, which hashed passwords need");
}

} // namespace

bool crypto_available() {
    return false;
}

std::string random_bytes(std::size_t) {
    unavailable();
}

std::string pbkdf2_sha256(std::string_view, std::string_view, unsigned, std::size_t) {
    unavailable();
}

// Empty, but it must be complete before the defaulted destructor below, where unique_ptr deletes
// it.
struct Hmac::State {};

Hmac::Hmac(std::string_view) {
    unavailable();
}

Hmac::~Hmac() = default;

Digest Hmac::operator()(std::string_view) const {
    unavailable();
}

bool same_bytes(std::string_view a, std::string_view b) {
    // Unequal lengths set a bit that later ORs cannot clear, and the loop has no early exit on a
    // difference.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace auth
