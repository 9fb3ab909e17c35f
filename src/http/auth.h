// The authentication step: HTTP Basic credentials, checked against the one accepted pair.
//
// The credentials come from the Authorization header or, when the header is absent or blank, from a query
// parameter of that name (any case). The decoded text is cut at every ":" (a quoted piece may hold one);
// the first two pieces are the user name and the password.
#pragma once

#include "http/steps.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace http {

// The accepted Basic-authentication pair. While either text is empty, no request gets through.
struct Credentials {
    std::string user;
    std::string password;
};

// The pair in force, replaceable while requests are checked against it (a reload of the settings).
class AcceptedCredentials {
public:
    explicit AcceptedCredentials(Credentials initial) { set(std::move(initial)); }
    void set(Credentials credentials) {
        current_.store(std::make_shared<const Credentials>(std::move(credentials)));
    }
    std::shared_ptr<const Credentials> get() const { return current_.load(); }

private:
    std::atomic<std::shared_ptr<const Credentials>> current_;
};

// Basic authentication against the pair in force when each request arrives.
Step basic_auth_step(std::shared_ptr<const AcceptedCredentials> accepted);

// How the decoded credentials text is cut into user name, password, ... (exposed for unit tests).
std::vector<std::string> split_credentials(std::string_view text);

// The 500 answer's text to credentials that were cut into fewer than two pieces: texts::kListIndexOutOfBounds
// with the count of `pieces` found (the index of the first missing one).
std::string list_index_message(std::size_t pieces);

} // namespace http
