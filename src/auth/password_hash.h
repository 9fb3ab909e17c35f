// Hashed passwords and the memory of recently verified logins.
//
// A stored password hash is one line of text that says how it was made:
//     pbkdf2-sha256$<iterations>$<salt, Base64>$<hash, Base64>
// PBKDF2-HMAC-SHA256, a salt of 16 random bytes, a 32-byte hash. New hashes use kHashIterations
// (600,000: the count OWASP's current guidance gives for PBKDF2-HMAC-SHA256, about a quarter of a second
// of one core here, so that a stolen settings file costs an attacker that much per guess and password).
// Counts from kMinIterations to kMaxIterations are read, so older or stronger hashes keep working.
//
// Basic authentication sends the password with every request; hashing it every time would cost each
// request that quarter second. VerifiedLogins remembers, for kRememberFor and at most kRememberedLogins
// logins, that a user name and password matched a stored hash. It keeps only HMAC-SHA256 digests under a
// random key made for the process (never written anywhere), over the user name, the password and the
// stored hash: neither the password nor a fast hash of it alone is held in memory.
#pragma once

#include "auth/crypto.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace auth {

inline constexpr std::string_view kHashScheme = "pbkdf2-sha256";
inline constexpr unsigned kHashIterations = 600000;
inline constexpr unsigned kMinIterations = 100000;
inline constexpr unsigned kMaxIterations = 10000000;
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kHashBytes = 32;

struct PasswordHash {
    unsigned iterations = 0;
    std::string salt; // raw bytes
    std::string hash; // raw bytes, kHashBytes of them
    std::string text; // the stored form, as read
};

// The stored form read back; nothing, with the reason in `why`, when it is not one.
std::optional<PasswordHash> parse_password_hash(std::string_view text, std::string& why);
// A new stored form for `password`, with a fresh salt. Throws std::runtime_error without OpenSSL.
std::string hash_password(std::string_view password);
// Whether `password` is the one `stored` was made from (the slow hash, compared in constant time).
// A password holding a NUL byte never matches: the hash cannot tell it from the password without the NULs.
bool verify_password(std::string_view password, const PasswordHash& stored);

class VerifiedLogins {
public:
    static constexpr std::size_t kRememberedLogins = 1024;
    static constexpr std::chrono::minutes kRememberFor{10};
    using Clock = std::chrono::steady_clock;

    VerifiedLogins(); // draws the key: needs OpenSSL
    // Whether this user and password were verified against `stored` less than kRememberFor before `now`.
    bool remembers(std::string_view user, std::string_view password, const PasswordHash& stored,
                   Clock::time_point now);
    void remember(std::string_view user, std::string_view password, const PasswordHash& stored,
                  Clock::time_point now);
    // Whether `password` is the one `stored` was made from: from the memory when it remembers the login,
    // else by the slow hash, remembered when it matches. Requests that bring the same login while its
    // hash is being computed wait for that one result instead of computing it again each: a client that
    // opens many connections at once costs one slow hash, not one per connection.
    bool verify(std::string_view user, std::string_view password, const PasswordHash& stored,
                Clock::time_point now);

private:
    Digest digest(std::string_view user, std::string_view password, const PasswordHash& stored) const;
    bool remembered(const Digest& key, Clock::time_point now); // mutex_ held
    void remember(const Digest& key, Clock::time_point now);   // mutex_ held

    const Hmac hmac_; // under a random key drawn for the process
    std::mutex mutex_;
    std::map<Digest, Clock::time_point> until_; // when each remembered login is forgotten
    std::set<Digest> verifying_;                // logins whose slow hash is being computed
    std::condition_variable verified_;          // one of them is done
};

} // namespace auth
