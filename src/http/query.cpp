// Percent-decoding and the query dictionary; see query.h for the rules.
#include "http/query.h"

#include "text/utf8.h"

namespace http {
namespace {

// Gives 0 to 15 for a digit in either case and -1 for anything else, which decode tests before
// combining digits.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes in one left-to-right pass and never rereads its output: "%%41" gives "%41", not "A".
std::string decode(std::string_view text, bool strict) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c != '%') {
            out += c;
        } else if (i + 1 < text.size() && text[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            // For "%4a" this is 4 * 16 + 10 = 74, the letter J.
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else if (strict) {
            throw text::EncodingError("Invalid percent-encoding in \"" + text::to_valid_utf8(text) + "\"");
        } else {
            out += c;
        }
    }
    // Repaired only once the whole text is decoded, because one character may be spread over
    // several escapes, as in "%C3%A9".
    return text::to_valid_utf8(out);
}

} // namespace

std::string percent_decode(std::string_view text) {
    return decode(text, true);
}

std::string percent_decode_lenient(std::string_view text) {
    return decode(text, false);
}

void for_each_query_pair(std::string_view query_string,
                         const std::function<void(std::string name, std::string value)>& take) {
    auto add_piece = [&take](std::string_view piece) {
        if (piece.empty()) return;
        // Removed before decoding, so an encoded quote ("%22") at the front stays in the text.
        if (piece.front() == '"') piece.remove_prefix(1);
        // May throw midway through the query string, when take has already received the pairs
        // before this piece.
        std::string decoded = percent_decode(piece);
        const auto eq = decoded.find('=');
        if (eq == std::string::npos) {
            take(std::string(), std::move(decoded));
        } else {
            take(decoded.substr(0, eq), decoded.substr(eq + 1));
        }
    };

    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < query_string.size(); ++i) {
        const char c = query_string[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\r' || c == '\n' || (c == '&' && !quoted)) {
            add_piece(query_string.substr(start, i - start));
            start = i + 1;
            // A line end also closes an open quote: the stretch never spans lines.
            if (c != '&') quoted = false;
        }
    }
    // The last piece has no separator after it. After a trailing "&", start equals the size, so
    // the piece is empty and add_piece skips it.
    add_piece(query_string.substr(start));
}

QueryDict parse_query(std::string_view query_string) {
    QueryDict dict;
    for_each_query_pair(query_string, [&dict](std::string name, std::string value) {
        dict.insert_or_assign(std::move(name), std::move(value));
    });
    return dict;
}

} // namespace http
