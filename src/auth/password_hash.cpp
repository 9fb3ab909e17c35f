// Hashed passwords and the memory of verified logins; see password_hash.h.
#include "auth/password_hash.h"

#include <boost/beast/core/detail/base64.hpp>

#include <algorithm>
#include <charconv>

namespace auth {
namespace {

namespace base64 = boost::beast::detail::base64;

// Reads and writes the stored form of a password hash, checks passwords against it, and spares
// repeated logins the slow hash. A stored text passes through parse_password_hash() once; the
// resulting PasswordHash then serves verify_password() and VerifiedLogins.
// VerifiedLogins::verify() looks in its memory first, then waits for a computation of the same
// login already under way, and only then hashes. Its maps are guarded by mutex_, which is released
// during the hashing.
std::string to_base64(std::string_view bytes) {
    std::string out(base64::encoded_size(bytes.size()), '\0');
    out.resize(base64::encode(out.data(), bytes.data(), bytes.size()));
    return out;
}

// Strict Base64: only a text that encoding the result gives back is accepted.
std::optional<std::string> from_base64(std::string_view text) {
    // The 3 extra bytes leave room for an incomplete last group, which decoded_size() rounds away.
    std::string out(base64::decoded_size(text.size()) + 3, '\0');
    const auto written = base64::decode(out.data(), text.data(), text.size()).first;
    out.resize(written);
    // The decoder itself is lenient: "QQ" and "QR==" both decode to "A", but "A" encodes to
    // "QQ==", so both are rejected.
    if (to_base64(out) != text) return std::nullopt;
    return out;
}

// Writes the length as four bytes, highest first, then the field: a 5-byte name is preceded by 0,
// 0, 0, 5.
void append_field(std::string& out, std::string_view field) {
    const auto size = static_cast<std::uint32_t>(field.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((size >> shift) & 0xFF);
    out += field;
}

} // namespace

std::optional<PasswordHash> parse_password_hash(std::string_view text, std::string& why) {
    std::string_view fields[4];
    std::string_view rest = text;
    for (int i = 0; i < 4; ++i) {
        const auto dollar = rest.find('$');
        // The first three fields must end at a "$" and the fourth must not, so exactly three "$"
        // are accepted. For the last field `dollar` is npos and substr() takes all that remains.
        if ((dollar == std::string_view::npos) != (i == 3)) {
            why = "expected " + std::string(kHashScheme) + "$<iterations>$<salt>$<hash>";
            return std::nullopt;
        }
        fields[i] = rest.substr(0, dollar);
        if (dollar != std::string_view::npos) rest.remove_prefix(dollar + 1);
    }
    if (fields[0] != kHashScheme) {
        why = "unknown scheme \"" + std::string(fields[0]) + "\" (expected " + std::string(kHashScheme) + ")";
        return std::nullopt;
    }
    PasswordHash stored;
    const auto* end = fields[1].data() + fields[1].size();
    const auto [ptr, error] = std::from_chars(fields[1].data(), end, stored.iterations);
    // from_chars() takes no sign or leading blank and reports overflow as an error; `ptr != end`
    // catches trailing text such as "600000x".
    if (fields[1].empty() || error != std::errc() || ptr != end || stored.iterations < kMinIterations ||
        stored.iterations > kMaxIterations) {
        why = "the iteration count must be a number from " + std::to_string(kMinIterations) + " to " +
              std::to_string(kMaxIterations);
        return std::nullopt;
    }
    auto salt = from_base64(fields[2]);
    // A longer salt is accepted, while the hash below must have its exact size.
    if (!salt || salt->size() < kSaltBytes) {
        why = "the salt must be at least " + std::to_string(kSaltBytes) + " bytes in Base64";
        return std::nullopt;
    }
    auto hash = from_base64(fields[3]);
    if (!hash || hash->size() != kHashBytes) {
        why = "the hash must be " + std::to_string(kHashBytes) + " bytes in Base64";
        return std::nullopt;
    }
    stored.salt = std::move(*salt);
    stored.hash = std::move(*hash);
    // The text is kept because digest() covers it: when the stored hash of a user changes, logins
    // remembered under the old one no longer match.
    stored.text = std::string(text);
    return stored;
}

std::string hash_password(std::string_view password) {
    const std::string salt = random_bytes(kSaltBytes);
    // Base64 has no "$", so the separators stay unambiguous to parse_password_hash(). The 16-byte
    // salt takes 24 characters and the 32-byte hash 44.
    return std::string(kHashScheme) + "$" + std::to_string(kHashIterations) + "$" + to_base64(salt) + "$" +
           to_base64(pbkdf2_sha256(password, salt, kHashIterations, kHashBytes));
}

bool verify_password(std::string_view password, const PasswordHash& stored) {
    // HMAC pads a short key with zero bytes, so PBKDF2 gives "secret" and "secret\0" the same hash: a
    // password holding a NUL never matches (the hash is computed all the same, so it takes as long).
    const bool matches =
        same_bytes(pbkdf2_sha256(password, stored.salt, stored.iterations, stored.hash.size()), stored.hash);
    return matches && password.find('\0') == std::string_view::npos;
}

VerifiedLogins::VerifiedLogins() : hmac_(random_bytes(32)) {}

Digest VerifiedLogins::digest(std::string_view user, std::string_view password,
                              const PasswordHash& stored) const {
    // Each field with its length first, so that no two different triples give the same text.
    std::string data;
    // Room for the three fields and their 4-byte lengths, so the appends do not reallocate and
    // leave behind a copy of the password that the fill below would miss.
    data.reserve(user.size() + password.size() + stored.text.size() + 12);
    append_field(data, user);
    append_field(data, password);
    append_field(data, stored.text);
    const Digest result = hmac_(data);
    std::fill(data.begin(), data.end(), '\0');
    return result;
}

// An entry expires at the very instant it holds, not after it. Expired ones are dropped when
// looked up here; the others stay until remember() needs room.
bool VerifiedLogins::remembered(const Digest& key, Clock::time_point now) {
    const auto it = until_.find(key);
    if (it == until_.end()) return false;
    if (it->second > now) return true;
    until_.erase(it);
    return false;
}

void VerifiedLogins::remember(const Digest& key, Clock::time_point now) {
    // A login already in the map is renewed in place, so it needs no room and evicts nothing. For
    // a new one in a full map, expired entries go first.
    if (until_.size() >= kRememberedLogins && !until_.contains(key)) {
        std::erase_if(until_, [now](const auto& entry) { return entry.second <= now; });
        // Still full: the login closest to being forgotten makes room.
        if (until_.size() >= kRememberedLogins)
            until_.erase(std::min_element(until_.begin(), until_.end(),
                                          [](const auto& a, const auto& b) { return a.second < b.second; }));
    }
    until_[key] = now + kRememberFor;
}

bool VerifiedLogins::remembers(std::string_view user, std::string_view password, const PasswordHash& stored,
                               Clock::time_point now) {
    // Computed before locking, since hmac_ can be used from several threads at once; requests then
    // hold the mutex only for the map look-up.
    const Digest key = digest(user, password, stored);
    const std::lock_guard lock(mutex_);
    return remembered(key, now);
}

void VerifiedLogins::remember(std::string_view user, std::string_view password, const PasswordHash& stored,
                              Clock::time_point now) {
    const Digest key = digest(user, password, stored);
    const std::lock_guard lock(mutex_);
    remember(key, now);
}

bool VerifiedLogins::verify(std::string_view user, std::string_view password, const PasswordHash& stored,
                            Clock::time_point now) {
    const Digest key = digest(user, password, stored);
    // Held from the look-up to the insertion into verifying_, so two requests with the same login
    // cannot both decide to hash. The mutex is not recursive: call only the private overloads,
    // which expect it held, from here on.
    std::unique_lock lock(mutex_);
    if (remembered(key, now)) return true;
    if (verifying_.contains(key)) {
        // notify_all() wakes the waiters of every login, and wake-ups can be spurious, so each
        // waiter checks for its own key.
        verified_.wait(lock, [&] { return !verifying_.contains(key); });
        // The other request's result: remembered when the password matched.
        return until_.contains(key);
    }
    verifying_.insert(key);
    // The slow hash runs unlocked; otherwise each login, even a remembered one, would wait for it.
    lock.unlock();
    bool matches = false;
    try {
        matches = verify_password(password, stored);
    } catch (...) {
        lock.lock();
        // Without this, a throw would leave the key in verifying_ and later requests with the same
        // login would wait forever.
        verifying_.erase(key);
        verified_.notify_all();
        throw;
    }
    lock.lock();
    // Stored before the key leaves verifying_, under the same lock, so a woken waiter finds the
    // result. The ten minutes run from the caller's `now`, taken before the hash.
    if (matches) remember(key, now);
    verifying_.erase(key);
    verified_.notify_all();
    return matches;
}

} // namespace auth
