// The credentials a request presents; see presented.h.
#include "auth/presented.h"

#include "http/texts.h"
#include "text/trim.h"
#include "text/utf8.h"

#include <boost/beast/core/detail/base64.hpp>
#include <boost/beast/core/string.hpp>

namespace auth {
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

} // namespace

Presented presented_by(const http::Request& request) {
    std::string_view given = request.header(http::texts::kAuthorizationHeader);
    bool found = !text::trim(given, text::kControlBlanks).empty();
    if (!found) {
        for (const auto& [name, value] : request.query()) {
            if (boost::beast::iequals(name, http::texts::kAuthorizationHeader)) {
                given = value;
                found = true;
                break;
            }
        }
    }
    if (!found) return {};
    // The scheme in any case, then a blank.
    const auto trimmed = text::trim(given, text::kControlBlanks);
    const auto scheme = http::texts::kBasicScheme.size();
    if (trimmed.size() <= scheme ||
        !boost::beast::iequals(trimmed.substr(0, scheme), http::texts::kBasicScheme) ||
        trimmed[scheme] != ' ')
        return {Presented::Kind::other_scheme, {}};
    return {Presented::Kind::pieces,
            split_credentials(text::to_valid_utf8(decode_base64(trimmed.substr(scheme + 1))))};
}

std::string list_index_message(std::size_t pieces) {
    std::string text(http::texts::kListIndexOutOfBounds);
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

} // namespace auth
