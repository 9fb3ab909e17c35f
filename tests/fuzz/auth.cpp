// Basic credentials: the splitting of the decoded text, and the whole authentication step on a request
// whose Authorization header (or query string) comes from the input. The step answers with a status and
// never throws, except text::EncodingError for a malformed query string, which the front answers.
#include "auth/step.h"
#include "http/message.h"

#include <boost/beast/http/fields.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Header values cannot hold line breaks or NUL on the wire; the session never builds such a request.
std::string header_value(std::string_view bytes) {
    std::string out;
    for (const char c : bytes)
        if (c != '\r' && c != '\n' && c != '\0') out += c;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto pieces = auth::split_credentials(input);
    std::size_t total = 0;
    for (const auto& piece : pieces)
        total += piece.size();
    check(total <= input.size());

    static const http::HandlingStep step =
        auth::basic_auth_step(std::make_shared<const auth::AcceptedCredentials>(
            auth::Credentials{.user = "zorvel", .password = "s3cret:\"x\""}));
    // The first byte chooses where the credentials travel: the header, or the query string.
    const bool in_header = size == 0 || (data[0] & 1) == 0;
    const std::string_view rest = size == 0 ? input : input.substr(1);
    boost::beast::http::fields headers;
    std::string target = "/bancos";
    if (in_header)
        headers.set("Authorization", header_value(rest));
    else
        target += "?" + std::string(rest);
    http::Request request("GET", std::move(target), std::move(headers), {});
    http::Response response;
    http::Handling handling;
    bool passed = false;
    try {
        step(request, response, handling, [&] { passed = true; });
    } catch (const text::EncodingError&) {
        check(!in_header);
        return 0;
    }
    check(passed ? response.status == 200 : response.status == 401 || response.status == 500);
    return 0;
}
