// The authentication step; see auth.h.
#include "http/auth.h"

#include "http/texts.h"
#include "text/trim.h"
#include "text/utf8.h"

#include <boost/beast/core/detail/base64.hpp>
#include <boost/beast/core/string.hpp>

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

} // namespace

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

Step basic_auth_step(std::shared_ptr<const AcceptedCredentials> credentials) {
    return [credentials = std::move(credentials)](Request& request, Response& response, const Next& next) {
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
            response.send(401, texts::kAuthorizationNotFound);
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
            response.send(401, texts::kInvalidAuthorizationType);
            return;
        }
        const auto pieces = split_credentials(text::to_valid_utf8(decode_base64(trimmed.substr(scheme + 1))));
        if (pieces.size() < 2) {
            response.send(500, list_index_message(pieces.size()));
            return;
        }
        const auto current = credentials->get();
        const Credentials& accepted = *current;
        // Both comparisons always run, so timing does not tell which of the two was wrong.
        const bool user_ok = same_secret(pieces[0], accepted.user);
        const bool password_ok = same_secret(pieces[1], accepted.password);
        if (accepted.user.empty() || accepted.password.empty() || pieces[0].empty() || pieces[1].empty() ||
            !(user_ok & password_ok)) {
            response.send(401, texts::kUnauthorized);
            return;
        }
        next();
    };
}

} // namespace http
