// The authentication step; see step.h.
#include "auth/step.h"

#include "http/texts.h"
#include "text/utf8.h"

#include <optional>
#include <string>
#include <utility>

namespace auth {
namespace {

// A user name as the log shows it: printable, and short.
std::string loggable_user(std::string_view user) {
    std::string out;
    for (const char c : user.substr(0, 64))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"' || c == '\\' ? '?' : c;
    if (user.size() > 64) out += "...";
    return out;
}

// A refused login: warned of (the user name and the address, never the password) and told to the throttle.
void report_refusal(const LoginWatch& watch, std::string_view user, const http::Peer& client) {
    if (watch.log)
        watch.log->warning("login refused for user \"" + loggable_user(user) + "\" from " + client.text);
    if (watch.throttle && watch.throttle->failed(client.address) && watch.log)
        watch.log->warning("requests from " + client.text + " are slowed: more than " +
                           std::to_string(watch.throttle->limits().failures_per_minute) +
                           " refused logins within a minute");
}

// Whether the named client has a right to the route the request is for; when not, answers 403. Either way
// the access line names the client.
bool client_may(const std::shared_ptr<const Client>& client_held, const http::Request& request,
                http::Response& response, http::Handling& handling, const http::Router* routes) {
    const Client& client = *client_held;
    handling.user = client.user;
    handling.allows = [client_held](std::string_view method, std::string_view route_path) {
        return allows(client_held->rights, method, route_path);
    };
    const std::string route = routes ? routes->route_path(request) : std::string(request.path());
    if (allows(client.rights, request.method(), route)) return true;
    response.send_bytes(
        forbidden_message(client.user, request.method(), text::to_valid_utf8(right_path(route))),
        http::texts::kContentTypePlain);
    response.status = 403;
    return false;
}

// Whether the login is accepted: by the verdict the login lane settled for these credentials, or decided
// now. Nothing when the step declines instead (the slow hash is not computed here): the request then
// carries the check to the server's login lane, or runs again on a worker.
std::optional<bool> login_accepted(const std::shared_ptr<const AcceptedCredentials>& credentials,
                                   const std::shared_ptr<const Credentials>& current,
                                   const Identity& identity, const std::string& user,
                                   const std::string& password, http::Request& request,
                                   http::Handling& handling, const LoginWatch& watch) {
    if (const auto& verdict = request.login_verdict(); verdict && verdict->basis.get() == current.get())
        return verdict->accepted;
    const bool slowed = watch.throttle && watch.throttle->slowed(request.peer().address);
    const FastDecision decision =
        decide_fast(*current, identity, user, password, credentials->verified(), credentials->now(), slowed);
    if (decision.kind != FastDecision::Kind::slow) return decision.kind == FastDecision::Kind::accepted;
    auto check = slow_check(credentials, current, decision, user, password, watch.log);
    if (handling.login_lane) {
        request.defer_login(std::move(check));
        handling.decline(http::Decline::not_now);
        return std::nullopt;
    }
    // The I/O thread never computes the slow hash: the request runs again on a worker.
    if (handling.on_io_thread) {
        handling.decline(http::Decline::not_now);
        return std::nullopt;
    }
    return check().accepted;
}

// A 401 of the step, counted.
void unauthorized(http::Response& response, std::string_view text, const LoginWatch& watch) {
    response.send(401, text);
    if (watch.metrics) watch.metrics->failed_login();
}

// The user name and password the request presents; nothing when it presents none that can be checked,
// which is then answered (401, or 500 for fewer than two pieces).
std::optional<std::pair<std::string, std::string>>
login_presented(const http::Request& request, http::Response& response, const LoginWatch& watch) {
    Presented presented = presented_by(request);
    switch (presented.kind) {
    case Presented::Kind::nothing:
        unauthorized(response, http::texts::kAuthorizationNotFound, watch);
        response.add_header(std::string(http::texts::kWwwAuthenticateHeader),
                            std::string(http::texts::kWwwAuthenticate));
        return std::nullopt;
    case Presented::Kind::other_scheme:
        unauthorized(response, http::texts::kInvalidAuthorizationType, watch);
        return std::nullopt;
    case Presented::Kind::pieces:
        break;
    }
    auto& pieces = presented.pieces;
    if (pieces.size() < 2) {
        response.send(500, list_index_message(pieces.size()));
        return std::nullopt;
    }
    return std::pair{std::move(pieces[0]), std::move(pieces[1])};
}

} // namespace

http::HandlingStep basic_auth_step(std::shared_ptr<const AcceptedCredentials> credentials,
                                   const http::Router* routes, LoginWatch watch) {
    return [credentials = std::move(credentials), routes,
            watch = std::move(watch)](http::Request& request, http::Response& response,
                                      http::Handling& handling, const http::Next& next) {
        const auto login = login_presented(request, response, watch);
        if (!login) return;
        // Named references, not a structured binding: clang 14 cannot capture a binding in the lambda below.
        const auto& user = login->first;
        const auto& password = login->second;
        const auto refuse = [&] {
            report_refusal(watch, user, request.peer());
            unauthorized(response, http::texts::kUnauthorized, watch);
        };
        if (user.empty() || password.empty()) return refuse();
        const auto current = credentials->get();
        const Identity identity = identify(*current, user);
        const auto accepted =
            login_accepted(credentials, current, identity, user, password, request, handling, watch);
        if (!accepted) return; // declined: decided elsewhere, later
        if (!*accepted) return refuse();
        // The client is held with the credentials it belongs to, for a handler that asks its rights.
        if (identity.client && !client_may(std::shared_ptr<const Client>(current, identity.client), request,
                                           response, handling, routes))
            return;
        next();
    };
}

} // namespace auth
