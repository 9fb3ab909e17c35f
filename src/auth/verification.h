// What a login is checked against, and how: the accepted identities and the verification of a user name
// and password against them, with its memory of logins verified and its decoy.
//
// An identity's password is either kept as it was written or as a password hash (password_hash.h). A
// hash is checked once: a verified login is then remembered for a while (VerifiedLogins), so later
// requests cost an HMAC rather than the slow hash, and requests that bring the same login while its hash
// is computed wait for that one result. While any identity has a hash, an unknown user name costs a hash
// too (a decoy no password matches), so that the answer's speed does not tell which names exist.
#pragma once

#include "auth/password_hash.h"
#include "auth/rights.h"
#include "http/message.h"
#include "logging/logging.h"
#include "timing/clock.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace auth {

// A client with rights of its own (a [Client <user>] section of the settings).
struct Client {
    std::string user;
    std::string password;                      // empty when the client has a hash instead
    std::optional<PasswordHash> password_hash; // in force when set
    std::vector<Right> rights;
};

// The accepted identities. ApiUser's: while the user or both the password and the hash are empty, it
// accepts nobody; so does a client.
struct Credentials {
    std::string user;
    std::string password;
    std::optional<PasswordHash> password_hash; // in force when set, in place of the password
    std::vector<Client> clients;
};

// The pair in force, replaceable while requests are checked against it (a reload of the settings).
class AcceptedCredentials {
public:
    // `clock`: what the memory of verified logins goes by.
    explicit AcceptedCredentials(Credentials initial,
                                 std::shared_ptr<timing::Clock> clock = timing::steady_clock())
        : clock_(std::move(clock)) {
        if (crypto_available()) {
            verified_ = std::make_unique<VerifiedLogins>();
            // Random bytes in place of a hash: nothing matches them, and checking costs a real hash.
            decoy_.iterations = kHashIterations;
            decoy_.salt = random_bytes(kSaltBytes);
            decoy_.hash = random_bytes(kHashBytes);
        }
        set(std::move(initial));
    }
    void set(Credentials credentials) {
        current_.store(std::make_shared<const Credentials>(std::move(credentials)));
    }
    std::shared_ptr<const Credentials> get() const { return current_.load(); }
    // The memory of logins verified against a hash; null in a build without OpenSSL.
    VerifiedLogins* verified() const { return verified_.get(); }
    // A hash no password matches, checked for unknown users so that they cost what a known one does.
    const PasswordHash& decoy() const { return decoy_; }
    timing::Clock::time_point now() const { return clock_->now(); }

private:
    std::shared_ptr<timing::Clock> clock_;
    std::atomic<std::shared_ptr<const Credentials>> current_;
    std::unique_ptr<VerifiedLogins> verified_;
    PasswordHash decoy_;
};

// Whom a user name names: ApiUser or a client, or nobody. Every name is compared, so that timing does not
// tell which one matched; ApiUser wins a tie.
struct Identity {
    bool api_user = false;
    const Client* client = nullptr;
    bool known() const { return api_user || client != nullptr; }
};

Identity identify(const Credentials& accepted, std::string_view user);

// How a login is decided without the slow hash: accepted, refused, or only by a slow hash. Every login
// that is refused costs a hash while some identity has one (a decoy hash where none of the identity's own
// is to be checked), so that a refusal takes as long whatever the user name and however its password is
// kept; so does every login from a slowed address, so that a right guess takes as long as a wrong one.
struct FastDecision {
    enum class Kind { accepted, refused, slow } kind = Kind::refused;
    const PasswordHash* own_hash = nullptr; // slow: the identity's hash, else a decoy with `decoy_outcome`
    bool decoy_outcome = false;
};

FastDecision decide_fast(const Credentials& accepted, const Identity& identity, std::string_view user,
                         std::string_view password, VerifiedLogins* verified, timing::Clock::time_point now,
                         bool slowed);

// The slow check of a login that decide_fast could not settle, made to run later, elsewhere: it keeps the
// identities it was decided against alive, and the user name and password. It never throws: a hash that
// cannot be computed refuses the login.
std::function<http::Request::LoginVerdict()>
slow_check(std::shared_ptr<const AcceptedCredentials> credentials, std::shared_ptr<const Credentials> basis,
           const FastDecision& decision, std::string user, std::string password, const logging::Logger* log);

} // namespace auth
