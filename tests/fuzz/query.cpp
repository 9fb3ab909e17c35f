// The request target as the service reads it: the query dictionary, both percent decoders, and the
// router's path parameters. A malformed escape is the one documented failure (text::EncodingError).
#include "http/query.h"
#include "http/message.h"
#include "http/router.h"
#include "text/utf8.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

const http::Router& router() {
    static const http::Router* table = [] {
        auto* r = new http::Router();
        const auto record = [](const http::Request& request, http::Response& response) {
            // Decoded parameters are always valid UTF-8.
            check(text::is_valid_utf8(request.param("key")));
            check(text::is_valid_utf8(request.param("table")));
            response.send("ok");
        };
        r->add("GET", "/bancos", record);
        r->add("GET", "/bancos/:key", record);
        r->add("DELETE", "/:table/:key", record, http::Blocking::yes);
        r->add("GET", "/ping", record);
        return r;
    }();
    return *table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    check(text::is_valid_utf8(http::percent_decode_lenient(input)));
    try {
        const std::string strict = http::percent_decode(input);
        check(text::is_valid_utf8(strict));
        // Where the strict decoder succeeds, the lenient one agrees with it.
        check(strict == http::percent_decode_lenient(input));
    } catch (const text::EncodingError&) {
    }
    try {
        for (const auto& [name, value] : http::parse_query(input)) {
            check(text::is_valid_utf8(name));
            check(text::is_valid_utf8(value));
        }
    } catch (const text::EncodingError&) {
    }

    // The input as a whole request target, for a method taken from its length.
    static constexpr std::string_view methods[] = {"GET", "DELETE", "POST", "PATCH"};
    http::Request request(std::string(methods[size % 4]), std::string(input), {}, {});
    http::Response response;
    http::Handling handling;
    try {
        router().blocking(request.method(), request.path());
        router().dispatch(request, response, handling);
        check(response.status == 200 || response.status == 404 || response.status == 405);
        request.query();
    } catch (const text::EncodingError&) {
    }
    return 0;
}
