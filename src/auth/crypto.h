// The few cryptographic primitives the authentication step needs, from OpenSSL where the build has it.
// A build without OpenSSL (the Windows build without its cross-built library) has none of them:
// crypto_available() is false there and every other function throws std::runtime_error.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace auth {

using Digest = std::array<unsigned char, 32>;

bool crypto_available();
// `count` bytes from the system's secure random source.
std::string random_bytes(std::size_t count);
// PBKDF2 with HMAC-SHA256: `length` bytes derived from the password and the salt.
std::string pbkdf2_sha256(std::string_view password, std::string_view salt, unsigned iterations,
                          std::size_t length);
// HMAC-SHA256 under one key, prepared once: a digest then costs the hash of its data and a copy of the
// prepared state, not a look-up of the algorithm and a new key schedule each time. Usable from several
// threads at once.
class Hmac {
public:
    explicit Hmac(std::string_view key);
    ~Hmac();
    Hmac(const Hmac&) = delete;
    Hmac& operator=(const Hmac&) = delete;
    Digest operator()(std::string_view data) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
// Whether two byte strings of the same length are equal, in a time that does not depend on where they
// differ.
bool same_bytes(std::string_view a, std::string_view b);

} // namespace auth
