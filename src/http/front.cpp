// The front; see front.h.
#include "http/front.h"

#include "http/texts.h"
#include "text/ascii.h"
#include "text/error.h"
#include "text/split.h"
#include "text/trim.h"
#include "text/utf8.h"

#include <algorithm>
#include <iterator>

namespace http {

// Both kinds of quote are escaped too, so the result also fits inside a quoted attribute value.
// Bytes outside the five characters pass unchanged, multi-byte UTF-8 included.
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

std::string error_page(std::string_view message, std::string_view path) {
    std::string page;
    // An estimate only: escaping can make the texts longer (one '<' becomes four characters), and
    // the string then grows by itself.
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

Request Front::request_from(Message&& message) {
    std::string method = text::ascii_upper(message.method_string());
    // Only a POST can stand for another method; a GET carrying an override header stays a GET. An
    // empty override header is passed over and the next name tried, and with none usable the
    // method remains POST.
    if (method == "POST") {
        for (const auto name : texts::kMethodOverrideHeaders) {
            const auto it = message.find(name);
            if (it != message.end() && !it->value().empty()) {
                method = text::ascii_upper(it->value());
                break;
            }
        }
    }
    // The target lives in the header's storage: copy it before the header is moved away.
    std::string target(message.target());
    return Request(std::move(method), std::move(target), std::move(message.base()),
                   std::move(message.body()));
}

// Looks at the Transfer-Encoding fields alone; a message without one returns 0 at once. The header
// may be repeated and each field may list several codings, so all of them are gathered before
// deciding.
int Front::framing_refusal(const Message& message, bool chunked) {
    const auto fields = message.equal_range(boost::beast::http::field::transfer_encoding);
    if (fields.first == fields.second) return 0;
    // Transfer-Encoding without chunked as its last coding leaves the body's end unknown: reading on would
    // take the body for the next request. Codings we know of are refused as a bad request, others as not
    // implemented. A chunked body with other codings under it (gzip, chunked) is refused as not
    // implemented: only the chunked framing would be undone, and the handler would get a body still
    // encoded.
    static constexpr std::string_view known[] = {"chunked",  "gzip",       "x-gzip",  "deflate",
                                                 "compress", "x-compress", "identity"};
    bool unknown = false;
    bool other_than_chunked = false;
    for (auto field = fields.first; field != fields.second; ++field) {
        for (const auto piece : text::split(field->value(), ',')) {
            const auto coding = text::ascii_lower(text::trim(piece, " \t"));
            // Stray commas, as in "chunked,,", leave empty pieces that name no coding and must not
            // count as unknown.
            if (coding.empty()) continue;
            if (coding != "chunked") other_than_chunked = true;
            if (std::find(std::begin(known), std::end(known), coding) == std::end(known)) unknown = true;
        }
    }
    // For example, "chunked" read as chunked gives 0 and "gzip, chunked" gives 501. When the
    // parser did not read the body as chunked, "gzip" alone gives 400 and an unfamiliar name 501.
    if (chunked) return other_than_chunked ? 501 : 0;
    return unknown ? 501 : 400;
}

// Cuts the query at each '&' and joins it again in the same order, so "/a?user=x&access_token=y"
// is logged as "/a?user=x&access_token=***". Every piece goes through to_valid_utf8, since a
// target may hold any bytes.
std::string Front::loggable_target(std::string_view target) {
    const auto question = target.find('?');
    if (question == std::string_view::npos) return text::to_valid_utf8(target);
    std::string out = text::to_valid_utf8(target.substr(0, question + 1));
    static constexpr std::string_view secret_words[] = {"auth",  "pass",   "pwd", "senha",
                                                        "token", "secret", "key"};
    bool first = true;
    for (const auto piece : text::split(target.substr(question + 1), '&')) {
        const auto equals = piece.find('=');
        // Without an equals sign, find gives npos and the whole piece becomes the name.
        const std::string name = text::ascii_lower(piece.substr(0, equals));
        // The words are searched anywhere in the lower-cased name, so "access_token" and "ApiKey"
        // match, and so does a harmless "monkey". A short word added to the list therefore hides
        // more parameters than the one it was meant for.
        const bool secret =
            std::any_of(std::begin(secret_words), std::end(secret_words),
                        [&name](std::string_view w) { return name.find(w) != std::string::npos; });
        if (!first) out += '&';
        first = false;
        if (secret && equals != std::string_view::npos)
            out.append(text::to_valid_utf8(piece.substr(0, equals + 1))).append("***");
        else
            out += text::to_valid_utf8(piece);
    }
    return out;
}

Response Front::busy() {
    Response busy;
    busy.status = 500;
    busy.send_bytes(std::string(texts::kTooManyRequests), texts::kContentTypeLatin1);
    return busy;
}

// Unlike the general busy answer, this one is a 503 with a Retry-After header, which tells the
// client when to try again.
Response Front::logins_busy() {
    Response busy;
    busy.status = 503;
    busy.add_header(std::string(texts::kRetryAfterHeader), std::string(texts::kLoginsBusyRetryAfter));
    busy.send_bytes(std::string(texts::kLoginsBusy), texts::kContentTypePlain);
    return busy;
}

Response Front::rejection(int status) {
    Response response;
    // A status without a text of its own is sent as given, with the bad request text as its body.
    response.send(status, status == 431   ? texts::kHeaderTooLarge
                          : status == 414 ? texts::kUriTooLong
                          : status == 413 ? texts::kBodyTooLarge
                          : status == 501 ? texts::kNotImplemented
                                          : texts::kBadRequest);
    return response;
}

// The path is decoded before error_page() escapes it: "%3Cb%3E" becomes "<b>" and then
// "&lt;b&gt;". Escaping first would let the decoded markup into the page.
void send_error_page(const Request& request, Response& response, std::string_view message) {
    response.send(500, error_page(text::to_valid_utf8(message), percent_decode_lenient(request.path())));
}

// The log takes the path without percent-decoding, unlike the page, so an encoded line break such
// as "%0A" stays three plain characters in the entry.
void Front::answer_unexpected(const Request& request, Response& response, std::string_view message) const {
    log_->error(request.method() + " " + text::to_valid_utf8(request.path()) +
                " answered 500: " + text::to_valid_utf8(message));
    send_error_page(request, response, message);
}

// Wraps a step that needs no Handling in the signature of the others, so both kinds share one
// list. Steps run in the order of the use() calls, the first one outermost.
void Front::use(Step step) {
    steps_.push_back([step = std::move(step)](Request& request, Response& response, Handling&,
                                              const Next& next) { step(request, response, next); });
}

// Each step gets a `next` that runs the rest of the chain. With two steps, run(0) calls the first,
// its next() runs the second, and the next() of that one reaches run(2), the router. A step that
// returns without calling next() ends the chain with its own response, and what it does after
// next() sees the finished answer. `next` holds references to this call's arguments, so a step
// must not keep it for later.
void Front::run(std::size_t index, Request& request, Response& response, Handling& handling) const {
    if (index == steps_.size()) {
        router_.dispatch(request, response, handling);
        return;
    }
    steps_[index](request, response, handling, [&, index] { run(index + 1, request, response, handling); });
}

// An exception from the router or a step unwinds through the steps around it, so whatever they do
// after next() is skipped unless they catch it: compression_step(), for one, leaves an error page
// made here uncompressed.
void Front::handle(Request& request, Response& response, Handling& handling) const {
    try {
        run(0, request, response, handling);
    } catch (const text::EncodingError& e) {
        // The client's fault, and its text may hold anything the client sent: the log names the kind of
        // failure only.
        log_->warning(request.method() + " answered 500: the request could not be decoded");
        send_error_page(request, response, e.what());
    } catch (const std::exception& e) {
        answer_unexpected(request, response, e.what());
    } catch (...) {
        answer_unexpected(request, response, "Unknown error");
    }
    // Answered before the router (a refused login, OPTIONS): the route it was meant for.
    if (handling.route < 0) handling.route = router_.route_of(request);
}

} // namespace http
