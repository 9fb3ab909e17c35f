// The authentication step: HTTP Basic credentials, checked against the accepted identities, then the
// named client's rights.
//
// The identity ApiUser (Credentials::user) has every right. A named client (Credentials::clients) has
// the rights its Allow key lists; a request it has no right to gets 403 with a plain text that names the
// client, the method and the path. Unknown users and wrong passwords get the same 401 as ever, and are
// logged at warning with the client's address and the user name given.
//
// An identity's password is either kept as it was written or as a password hash (password_hash.h). A
// hash is checked once: a verified login is then remembered for a while (VerifiedLogins), so later
// requests cost an HMAC rather than the slow hash. A request handled on an I/O thread that would need the
// slow hash declines and runs again on a worker, whatever its route: the I/O thread never computes one.
// While any identity has a hash, an unknown user name costs a hash too, so that the answer's speed does
// not tell which names exist. Refused logins are reported to a LoginThrottle, which slows an address
// that keeps guessing.
//
// The credentials come from the Authorization header or, when the header is absent or blank, from a query
// parameter of that name (any case). The decoded text is cut at every ":" (a quoted piece may hold one);
// the first two pieces are the user name and the password.
#pragma once

#include "http/login_throttle.h"
#include "http/metrics.h"
#include "http/password_hash.h"
#include "http/rights.h"
#include "http/router.h"
#include "http/steps.h"
#include "logging/logging.h"
#include "timing/clock.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http {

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

// Where the step reports refused logins; each part is optional.
struct LoginWatch {
    const logging::Logger* log = nullptr;    // warned of each refusal, with the address and the user name
    std::shared_ptr<Metrics> metrics;        // counts every 401 of the step
    std::shared_ptr<LoginThrottle> throttle; // told the address of each refusal
};

// Basic authentication against the identities in force when each request arrives. `routes` tells which
// route a request is for, for the clients' rights (the request path itself without it); `watch` is told
// of the refused logins. The router and the logger must outlive the step.
Step basic_auth_step(std::shared_ptr<const AcceptedCredentials> accepted, const Router* routes = nullptr,
                     LoginWatch watch = {});

// The 403 answer's text: client "<user>" may not <METHOD> <path>.
std::string forbidden_message(std::string_view user, std::string_view method, std::string_view path);

// How the decoded credentials text is cut into user name, password, ... (exposed for unit tests).
std::vector<std::string> split_credentials(std::string_view text);

// The 500 answer's text to credentials that were cut into fewer than two pieces: texts::kListIndexOutOfBounds
// with the count of `pieces` found (the index of the first missing one).
std::string list_index_message(std::size_t pieces);

} // namespace http
