// The authentication step: HTTP Basic credentials (presented.h), checked against the accepted identities
// (verification.h), then the named client's rights (rights.h).
//
// The identity ApiUser (Credentials::user) has every right. A named client (Credentials::clients) has
// the rights its Allow key lists; a request it has no right to gets 403 with a plain text that names the
// client, the method and the path. Unknown users and wrong passwords get the same 401 as ever, and are
// logged at warning with the client's address and the user name given. Refused logins are reported to a
// LoginThrottle, which slows an address that keeps guessing.
//
// A request handled on an I/O thread that would need the slow hash declines and runs again on a worker,
// whatever its route: the I/O thread never computes one. Where the server checks such logins in a lane of
// their own, the step leaves the check with the request and declines wherever it runs.
#pragma once

#include "auth/login_throttle.h"
#include "auth/presented.h"
#include "auth/rights.h"
#include "auth/verification.h"
#include "http/metrics.h"
#include "http/router.h"
#include "http/steps.h"
#include "logging/logging.h"

#include <memory>

namespace auth {

// Where the step reports refused logins; each part is optional.
struct LoginWatch {
    const logging::Logger* log = nullptr;    // warned of each refusal, with the address and the user name
    std::shared_ptr<http::Metrics> metrics;  // counts every 401 of the step
    std::shared_ptr<LoginThrottle> throttle; // told the address of each refusal
};

// Basic authentication against the identities in force when each request arrives. `routes` tells which
// route a request is for, for the clients' rights (the request path itself without it); `watch` is told
// of the refused logins. The router and the logger must outlive the step.
http::HandlingStep basic_auth_step(std::shared_ptr<const AcceptedCredentials> accepted,
                                   const http::Router* routes = nullptr, LoginWatch watch = {});

} // namespace auth
