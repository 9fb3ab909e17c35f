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

enum class Check { accepted, refused, needs_hash };

// Whether `password` is the identity's. With a hash: from the memory of verified logins or, where waiting
// is allowed, by the slow hash.
Check check_password(std::string_view user, std::string_view password, std::string_view clear,
                     const std::optional<PasswordHash>& hash, VerifiedLogins* verified, bool slow_allowed) {
    if (!hash) return !clear.empty() && same_secret(password, clear) ? Check::accepted : Check::refused;
    if (!verified) return Check::refused;
    const auto now = VerifiedLogins::Clock::now();
    if (!slow_allowed)
        return verified->remembers(user, password, *hash, now) ? Check::accepted : Check::needs_hash;
    return verified->verify(user, password, *hash, now) ? Check::accepted : Check::refused;
}

bool any_hash(const Credentials& accepted) {
    return accepted.password_hash || std::ranges::any_of(accepted.clients, [](const Client& client) {
               return client.password_hash.has_value();
           });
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
    return [credentials = std::move(credentials), routes, watch = std::move(watch)](
               Request& request, Response& response, const Next& next) {
        const auto unauthorized = [&](std::string_view text) {
            response.send(401, text);
            if (watch.metrics) watch.metrics->failed_login();
        };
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
        if (!found) {
            unauthorized(texts::kAuthorizationNotFound);
            response.add_header(std::string(texts::kWwwAuthenticateHeader),
                                std::string(texts::kWwwAuthenticate));
            return;
        }
        // The scheme in any case, then a blank.
        const auto trimmed = text::trim(given, text::kControlBlanks);
        const auto scheme = texts::kBasicScheme.size();
        if (trimmed.size() <= scheme ||
            !boost::beast::iequals(trimmed.substr(0, scheme), texts::kBasicScheme) ||
            trimmed[scheme] != ' ') {
            unauthorized(texts::kInvalidAuthorizationType);
            return;
        }
        const auto pieces = split_credentials(text::to_valid_utf8(decode_base64(trimmed.substr(scheme + 1))));
        if (pieces.size() < 2) {
            response.send(500, list_index_message(pieces.size()));
            return;
        }
        const auto current = credentials->get();
        const Credentials& accepted = *current;
        const auto refuse = [&] {
            if (watch.log)
                watch.log->warning("login refused for user \"" + loggable_user(pieces[0]) + "\" from " +
                                   std::string(request.client()));
            if (watch.throttle && watch.throttle->failed(request.client()) && watch.log)
                watch.log->warning("requests from " + std::string(request.client()) + " are slowed: more than " +
                                   std::to_string(watch.throttle->limits().failures_per_minute) +
                                   " refused logins within a minute");
            unauthorized(texts::kUnauthorized);
        };
        if (pieces[0].empty() || pieces[1].empty()) return refuse();
        const bool slow_allowed = !response.on_io_thread;
        // ApiUser first, then the clients; every user name is compared, so timing does not tell which
        // one matched.
        const Client* client = nullptr;
        bool api_user = !accepted.user.empty() && same_secret(pieces[0], accepted.user);
        for (const auto& candidate : accepted.clients)
            if (same_secret(pieces[0], candidate.user) && !api_user && !client) client = &candidate;
        if (!api_user && !client) {
            // An unknown user costs what a wrong password of a known one does, so that the answer's speed
            // does not tell which user names exist: the clear comparison, or a hash of the same cost.
            (void)same_secret(pieces[1], accepted.password);
            if (any_hash(accepted) && credentials->verified()) {
                if (!slow_allowed) return response.decline(Response::Decline::not_now);
                (void)verify_password(pieces[1], credentials->decoy());
            }
            return refuse();
        }
        const Check check =
            api_user ? check_password(pieces[0], pieces[1], accepted.password, accepted.password_hash,
                                      credentials->verified(), slow_allowed)
                     : check_password(pieces[0], pieces[1], client->password, client->password_hash,
                                      credentials->verified(), slow_allowed);
        if (check == Check::needs_hash) return response.decline(Response::Decline::not_now);
        if (check == Check::refused) return refuse();
        if (client) {
            response.user = client->user;
            const std::string route = routes ? routes->route_path(request.method(), request.path())
                                             : std::string(request.path());
            if (!allows(client->rights, request.method(), route)) {
                response.send_bytes(forbidden_message(client->user, request.method(),
                                                      text::to_valid_utf8(right_path(route))),
                                    texts::kContentTypePlain);
                response.status = 403;
                return;
            }
        }
        next();
    };
}

} // namespace http
