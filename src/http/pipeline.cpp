// The pipeline steps and the front that chains them; see pipeline.h.
#include "http/pipeline.h"

#include "http/texts.h"
#include "text/utf8.h"

#include <boost/beast/core/detail/base64.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

namespace http {
namespace {

// Drops control characters as well as blanks. The cast to unsigned keeps bytes from 0x80 up, as in
// UTF-8 text, from comparing as negative and being trimmed.
std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

bool is_body_method(std::string_view method) {
    return method == "PUT" || method == "POST" || method == "PATCH";
}

bool is_json_media_type(std::string_view content_type) {
    // Parameters are cut off first, so only "application/json" is searched in "application/json;
    // charset=utf-8". Without a semicolon the whole value is used.
    const auto media_type = content_type.substr(0, content_type.find(';'));
    return media_type.find(texts::kJsonMediaType) != std::string_view::npos;
}

// Only the error code matters; the parsed value is thrown away and its memory released in one go
// with scratch. An empty body is not valid JSON and gives false.
bool parses_as_json(const std::string& body) {
    boost::json::parse_options options;
    options.max_depth = 4096; // the body limit bounds the work; do not refuse deep but valid documents
    boost::system::error_code ec;
    boost::json::monotonic_resource scratch;
    boost::json::parse(body, ec, &scratch, options);
    return !ec;
}

// Decodes Base64, skipping whatever lies outside its alphabet (blanks, line breaks, stray characters).
std::string decode_base64(std::string_view text) {
    // Filtering comes first because the decoder would stop at a stray character: "YW", a line
    // break and "Jj" become "YWJj", which decodes to "abc". The first "=" ends the text.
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
    // The decoder reports how many bytes it wrote, and the buffer is cut to that: six characters
    // get room for 6 bytes and yield 4.
    const auto result = boost::beast::detail::base64::decode(out.data(), clean.data(), clean.size());
    out.resize(result.first);
    return out;
}

// Compares without an early exit, so the answer time does not tell how much of a secret was right.
bool same_secret(std::string_view given, std::string_view accepted) {
    // A length mismatch sets a bit that the loop can only add to, never clear. It is needed
    // because the accepted text is repeated: "abab" against "ab" shows no differing byte. Two
    // empty texts compare equal, so the caller must rule out empty credentials itself.
    unsigned char diff = given.size() == accepted.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ (accepted.empty() ? 0 : accepted[i % accepted.size()]));
    return diff == 0;
}

std::string list_index_message(std::size_t index) {
    std::string text(texts::kListIndexOutOfBounds);
    // The text must contain "%d"; otherwise find returns npos and replace throws
    // std::out_of_range.
    text.replace(text.find("%d"), 2, std::to_string(index));
    return text;
}

void append_escaped_html(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
}

} // namespace

// Splits at colons outside quotes: user:"a:b" gives user and a:b, while user:a:b gives three
// pieces. A quote is special only at the start of a piece, and one left open runs to the end.
// Empty text gives no pieces.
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
            // Stops on the colon, not past it. A piece that is empty because the text starts with
            // a colon moves nothing here; the skip below is what keeps the loop advancing.
            i = end;
        }
        pieces.push_back(std::move(piece));
        if (i < text.size() && text[i] == ':') {
            ++i;
            // The loop ends here, so the empty piece has to be added by hand. "user:" thus gives
            // two pieces and is refused by basic_auth_step as an empty password, not as a missing
            // piece.
            if (i == text.size()) pieces.emplace_back(); // a trailing ":" leaves an empty last piece
        }
    }
    return pieces;
}

Step json_step(std::string charset) {
    // The content type is put together once, when the step is made, and kept in the closure for
    // every request.
    return [content_type = std::string("application/json; charset=") +
                           charset](Request& request, Response& response, const Next& next) {
        // The body is parsed only to check it and is passed on as it came. Returning without next
        // means that neither later steps nor the router see an invalid one.
        if (is_body_method(request.method()) && is_json_media_type(request.header("Content-Type")) &&
            !parses_as_json(request.body())) {
            response.send(400, texts::kInvalidJson);
            return;
        }
        next();
        // A failure further in is answered by the error page, which replaces any content anyway.
        if (response.json) {
            response.body = std::move(*response.json);
            // Moving out of the optional's value leaves the optional engaged, so it has to be
            // reset for later code to see no pending JSON.
            response.json.reset();
            response.content_type = content_type;
        }
    };
}

Step cors_step() {
    return [](Request& request, Response& response, const Next& next) {
        // The headers are added before next, so an answer refused by a later step carries them
        // too, and so does an error page, which replaces only status and content.
        response.add_header("Access-Control-Allow-Origin", "*");
        response.add_header("Access-Control-Allow-Credentials", "true");
        response.add_header("Access-Control-Allow-Headers", "*");
        response.add_header("Access-Control-Allow-Methods", "*");
        response.add_header("Access-Control-Expose-Headers", "*");
        // Answered here with no content: steps placed after this one and the router do not run for
        // OPTIONS.
        if (request.method() == "OPTIONS") {
            response.status = 204;
            return;
        }
        next();
    };
}

Step basic_auth_step(Credentials accepted) {
    return [accepted = std::move(accepted)](Request& request, Response& response, const Next& next) {
        std::string_view given = request.header(texts::kAuthorizationHeader);
        // A header of nothing but blanks counts as absent, so the query parameter of the same name
        // is tried next. The first match there is taken, even if its value is blank; it then fails
        // the scheme check.
        bool found = !trim_blanks(given).empty();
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
            // The challenge goes only with the answer to a request that brought no credentials;
            // the other refusals below leave it out.
            response.add_header("WWW-Authenticate", std::string(texts::kWwwAuthenticate));
            return;
        }
        const auto trimmed = trim_blanks(given);
        constexpr std::string_view scheme = "basic ";
        // The scheme includes its blank, and trimming has removed trailing ones, so "Basic" with
        // nothing after it is too short and is refused here. The length is checked before the
        // prefix is cut.
        if (trimmed.size() < scheme.size() ||
            !boost::beast::iequals(trimmed.substr(0, scheme.size()), scheme)) {
            response.send(401, texts::kInvalidAuthorizationType);
            return;
        }
        const auto pieces =
            split_credentials(text::to_valid_utf8(decode_base64(trimmed.substr(scheme.size()))));
        if (pieces.size() < 2) {
            // The number of pieces is also the index of the first one missing: "user" alone
            // reports 1, an empty text reports 0.
            response.send(500, list_index_message(pieces.size()));
            return;
        }
        // Both comparisons always run, so timing does not tell which of the two was wrong.
        const bool user_ok = same_secret(pieces[0], accepted.user);
        const bool password_ok = same_secret(pieces[1], accepted.password);
        // Empty names or passwords are refused on either side, so a server configured without
        // credentials admits nobody; same_secret alone would accept empty against empty. Pieces
        // after the second are ignored.
        if (accepted.user.empty() || accepted.password.empty() || pieces[0].empty() || pieces[1].empty() ||
            !(user_ok & password_ok)) {
            response.send(401, texts::kUnauthorized);
            return;
        }
        next();
    };
}

// Message and path are both escaped, because either may carry text from the request. The 256 bytes
// reserved are an allowance for the fixed markup.
std::string error_page(std::string_view message, std::string_view path) {
    std::string page;
    page.reserve(256 + message.size() + path.size());
    page += "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>";
    page += texts::kErrorPageTitle;
    page += "</title></head><body><h1>";
    page += texts::kErrorPageHeading;
    page += "</h1><p>";
    append_escaped_html(page, message);
    page += "</p><p>";
    append_escaped_html(page, path);
    page += "</p></body></html>\n";
    return page;
}

namespace {

// Discards whatever the steps had prepared: status, pending JSON, body and content type. Exception
// text may hold arbitrary bytes, so it is made valid UTF-8 before it enters the page.
void answer_error_page(const Request& request, Response& response, std::string_view message) {
    response.status = 500;
    response.json.reset();
    response.body = error_page(text::to_valid_utf8(message), percent_decode_lenient(request.path()));
    response.content_type = texts::kContentTypeText;
}

} // namespace

void Front::run(std::size_t index, Request& request, Response& response) const {
    if (index == steps_.size()) {
        router_.dispatch(request, response);
        return;
    }
    // Each step gets the rest of the chain as its next. With two steps, run(0) calls the first,
    // its next the second, and that one's next the router; code after next then runs in reverse
    // order. The closure refers to the request and response, so a step may call it only while it
    // is running.
    steps_[index](request, response, [&, index] { run(index + 1, request, response); });
}

// Exceptions from the steps or the router end here and become the error page. One passing through
// a step skips the code after its next, so json_step does not convert anything in that case.
void Front::handle(Request& request, Response& response) const {
    try {
        run(0, request, response);
    } catch (const std::exception& e) {
        answer_error_page(request, response, e.what());
        return;
    } catch (...) {
        answer_error_page(request, response, "Unknown error");
        return;
    }
    // Plain text is used only if nothing has set a content type; JSON converted by json_step has
    // set one and so takes precedence.
    if (response.content_type.empty() && !response.text.empty()) {
        response.body = std::move(response.text);
        response.content_type = texts::kContentTypeText;
    }
}

} // namespace http
