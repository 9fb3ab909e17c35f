// The authentication step: HTTP Basic credentials, checked against the one accepted pair.
//
// The credentials come from the Authorization header or, when the header is absent or blank, from a query
// parameter of that name (any case). The decoded text is cut at every ":" (a quoted piece may hold one);
// the first two pieces are the user name and the password.
#pragma once

#include "http/steps.h"

#include <string>
#include <string_view>
#include <vector>

namespace http {

// The accepted Basic-authentication pair. While either text is empty, no request gets through.
struct Credentials {
    std::string user;
    std::string password;
};

// Basic authentication against the given pair.
Step basic_auth_step(Credentials accepted);

// How the decoded credentials text is cut into user name, password, ... (exposed for unit tests).
std::vector<std::string> split_credentials(std::string_view text);

} // namespace http
