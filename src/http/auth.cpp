// The authentication step; see auth.h.
#include "http/auth.h"

#include "http/texts.h"
#include "text/trim.h"
#include "text/utf8.h"

#include <boost/beast/core/detail/base64.hpp>
#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace http {
namespace {

// Decodes Base64, skipping whatever lies outside its alphabet (blanks, line breaks, stray characters).
std::string decode_base64(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
            c == '/')
            clean += c;
        else if (c == '=')
            break;
    }
    // Room for a trailing partial quantum too, which the decoder also writes out.
    std::string out(clean.size() / 4 * 3 + 3, '\0');
    const auto result = boost::beast::detail::base64::decode(out.data(), clean.data(), clean.size());
    out.resize(result.first);
    return out;
}

// Compares without an early exit, so the answer time does not tell how much of a secret was right.
bool same_secret(std::string_view given, std::string_view accepted) {
    unsigned char diff = given.size() == accepted.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ (accepted.empty() ? 0 : accepted[i % accepted.size()]));
    return diff == 0;
}

// A user name as the log shows it: printable, and short.
std::string loggable_user(std::string_view user) {
    std::string out;
    for (const char c : user.substr(0, 64))
        out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '"' || c == '\\' ? '?' : c;
    if (user.size() > 64) out += "...";
    return out;
}

// The route's path as a right names it: up to its first parameter ("/categeqp/:id" -> "/categeqp").
std::string_view right_path(std::string_view route_path) {
    const auto parameter = route_path.find("/:");
    return parameter == std::string_view::npos ? route_path : route_path.substr(0, parameter);
}

bool any_hash(const Credentials& accepted) {
    return accepted.password_hash || std::ranges::any_of(accepted.clients, [](const Client& client) {
               return client.password_hash.has_value();
           });
}

// The credentials a request presents: the Authorization header or, when it is absent or blank, a query
// parameter of that name (any case); then the Basic scheme, and the decoded text cut into pieces.
struct Presented {
    enum class Kind { nothing, other_scheme, pieces } kind = Kind::nothing;
    std::vector<std::string> pieces;
};

Presented presented_by(const Request& request) {
    std::string_view given = request.header(texts::kAuthorizationHeader);
    bool found = !text::trim(given, text::kControlBlanks).empty();
    if (!found) {
        for (const auto& [name, value] : request.query()) {
            if (boost::beast::iequals(name, texts::kAuthorizationHeader)) {
                given = value;
                found = true;
                break;
            }
        }
    }
    if (!found) return {};
    // The scheme in any case, then a blank.
    const auto trimmed = text::trim(given, text::kControlBlanks);
    const auto scheme = texts::kBasicScheme.size();
    if (trimmed.size() <= scheme || !boost::beast::iequals(trimmed.substr(0, scheme), texts::kBasicScheme) ||
        trimmed[scheme] != ' ')
        return {Presented::Kind::other_scheme, {}};
    return {Presented::Kind::pieces,
            split_credentials(text::to_valid_utf8(decode_base64(trimmed.substr(scheme + 1))))};
}

// Whom a user name names: ApiUser or a client, or nobody. Every name is compared, so that timing does not
// tell which one matched; ApiUser wins a tie.
struct Identity {
    bool api_user = false;
    const Client* client = nullptr;
    bool known() const { return api_user || client != nullptr; }
};

Identity identify(const Credentials& accepted, std::string_view user) {
    Identity found;
    found.api_user = !accepted.user.empty() && same_secret(user, accepted.user);
    for (const auto& candidate : accepted.clients)
        if (same_secret(user, candidate.user) && !found.api_user && !found.client) found.client = &candidate;
    return found;
}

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
                         bool slowed) {
    using Kind = FastDecision::Kind;
    // A decoy costs a hash only where hashes can be computed and one is in use.
    const bool hashes = verified != nullptr && any_hash(accepted);
    const auto settled = [&](bool outcome) {
        if (hashes && (!outcome || slowed)) return FastDecision{Kind::slow, nullptr, outcome};
        return FastDecision{outcome ? Kind::accepted : Kind::refused};
    };
    if (!identity.known()) {
        (void)same_secret(password, accepted.password);
        return settled(false);
    }
    const auto& hash = identity.api_user ? accepted.password_hash : identity.client->password_hash;
    if (!hash) {
        const auto& clear = identity.api_user ? accepted.password : identity.client->password;
        return settled(!clear.empty() && same_secret(password, clear));
    }
    if (!verified) return {Kind::refused};
    if (verified->remembers(user, password, *hash, now)) return settled(true);
    return {Kind::slow, &*hash};
}

// The decoy checked where no identity's own hash is: a hash no password matches, as costly as the dearest
// hash in force, so that it takes as long as a wrong password for that identity.
PasswordHash decoy_for(const Credentials& accepted, const PasswordHash& decoy) {
    PasswordHash costly = decoy;
    costly.iterations = 0;
    if (accepted.password_hash) costly.iterations = accepted.password_hash->iterations;
    for (const auto& client : accepted.clients)
        if (client.password_hash)
            costly.iterations = std::max(costly.iterations, client.password_hash->iterations);
    if (costly.iterations == 0) costly.iterations = decoy.iterations;
    return costly;
}

// The slow check of a login that decide_fast could not settle, made to run later, elsewhere: it keeps the
// identities it was decided against alive, and the user name and password. It never throws: a hash that
// cannot be computed refuses the login.
std::function<Request::LoginVerdict()> slow_check(std::shared_ptr<const AcceptedCredentials> credentials,
                                                  std::shared_ptr<const Credentials> basis,
                                                  const FastDecision& decision, std::string user,
                                                  std::string password, const logging::Logger* log) {
    return [credentials = std::move(credentials), basis = std::move(basis), hash = decision.own_hash,
            outcome = decision.decoy_outcome, user = std::move(user), password = std::move(password), log] {
        bool accepted = outcome;
        try {
            if (hash != nullptr)
                accepted = credentials->verified()->verify(user, password, *hash, credentials->now());
            else
                (void)verify_password(password, decoy_for(*basis, credentials->decoy()));
        } catch (const std::exception& e) {
            accepted = false;
            if (log) log->error(std::string("a login could not be checked: ") + e.what());
        }
        return Request::LoginVerdict{accepted, basis};
    };
}

// A refused login: warned of (the user name and the address, never the password) and told to the throttle.
void report_refusal(const LoginWatch& watch, std::string_view user, std::string_view client) {
    if (watch.log)
        watch.log->warning("login refused for user \"" + loggable_user(user) + "\" from " +
                           std::string(client));
    if (watch.throttle && watch.throttle->failed(client) && watch.log)
        watch.log->warning("requests from " + std::string(client) + " are slowed: more than " +
                           std::to_string(watch.throttle->limits().failures_per_minute) +
                           " refused logins within a minute");
}

// Whether the named client has a right to the route the request is for; when not, answers 403. Either way
// the access line names the client.
bool client_may(const Client& client, const Request& request, Response& response, const Router* routes) {
    response.user = client.user;
    const std::string route = routes ? routes->route_path(request) : std::string(request.path());
    if (allows(client.rights, request.method(), route)) return true;
    response.send_bytes(
        forbidden_message(client.user, request.method(), text::to_valid_utf8(right_path(route))),
        texts::kContentTypePlain);
    response.status = 403;
    return false;
}

// Whether the login is accepted: by the verdict the login lane settled for these credentials, or decided
// now. Nothing when the step declines instead (the slow hash is not computed here): the request then
// carries the check to the server's login lane, or runs again on a worker.
std::optional<bool> login_accepted(const std::shared_ptr<const AcceptedCredentials>& credentials,
                                   const std::shared_ptr<const Credentials>& current,
                                   const Identity& identity, const std::string& user,
                                   const std::string& password, Request& request, Response& response,
                                   const LoginWatch& watch) {
    if (const auto& verdict = request.login_verdict(); verdict && verdict->basis.get() == current.get())
        return verdict->accepted;
    const bool slowed = watch.throttle && watch.throttle->slowed(request.client());
    const FastDecision decision =
        decide_fast(*current, identity, user, password, credentials->verified(), credentials->now(), slowed);
    if (decision.kind != FastDecision::Kind::slow) return decision.kind == FastDecision::Kind::accepted;
    auto check = slow_check(credentials, current, decision, user, password, watch.log);
    if (response.login_lane) {
        request.defer_login(std::move(check));
        response.decline(Response::Decline::not_now);
        return std::nullopt;
    }
    // The I/O thread never computes the slow hash: the request runs again on a worker.
    if (response.on_io_thread) {
        response.decline(Response::Decline::not_now);
        return std::nullopt;
    }
    return check().accepted;
}

} // namespace

std::string forbidden_message(std::string_view user, std::string_view method, std::string_view path) {
    return "client \"" + std::string(user) + "\" may not " + std::string(method) + " " + std::string(path);
}

std::string list_index_message(std::size_t pieces) {
    std::string text(texts::kListIndexOutOfBounds);
    text.replace(text.find("%d"), 2, std::to_string(pieces));
    return text;
}

std::vector<std::string> split_credentials(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        std::string piece;
        if (text[i] == '"') {
            // Quoted piece: a doubled quote stands for one, the closing quote ends it.
            ++i;
            while (i < text.size()) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        piece += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                piece += text[i++];
            }
        } else {
            const auto colon = text.find(':', i);
            const auto end = colon == std::string_view::npos ? text.size() : colon;
            piece.assign(text.substr(i, end - i));
            i = end;
        }
        pieces.push_back(std::move(piece));
        if (i < text.size() && text[i] == ':') {
            ++i;
            if (i == text.size()) pieces.emplace_back(); // a trailing ":" leaves an empty last piece
        }
    }
    return pieces;
}

Step basic_auth_step(std::shared_ptr<const AcceptedCredentials> credentials, const Router* routes,
                     LoginWatch watch) {
    return [credentials = std::move(credentials), routes,
            watch = std::move(watch)](Request& request, Response& response, const Next& next) {
        const auto unauthorized = [&](std::string_view text) {
            response.send(401, text);
            if (watch.metrics) watch.metrics->failed_login();
        };
        const Presented presented = presented_by(request);
        if (presented.kind == Presented::Kind::nothing) {
            unauthorized(texts::kAuthorizationNotFound);
            response.add_header(std::string(texts::kWwwAuthenticateHeader),
                                std::string(texts::kWwwAuthenticate));
            return;
        }
        if (presented.kind == Presented::Kind::other_scheme)
            return unauthorized(texts::kInvalidAuthorizationType);
        const auto& pieces = presented.pieces;
        if (pieces.size() < 2) return response.send(500, list_index_message(pieces.size()));
        const std::string& user = pieces[0];
        const std::string& password = pieces[1];
        const auto refuse = [&] {
            report_refusal(watch, user, request.client());
            unauthorized(texts::kUnauthorized);
        };
        if (user.empty() || password.empty()) return refuse();

        const auto current = credentials->get();
        const Identity identity = identify(*current, user);
        const auto accepted =
            login_accepted(credentials, current, identity, user, password, request, response, watch);
        if (!accepted) return; // declined: decided elsewhere, later
        if (!*accepted) return refuse();
        if (identity.client && !client_may(*identity.client, request, response, routes)) return;
        next();
    };
}

} // namespace http
