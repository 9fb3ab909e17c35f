// The JSON and CORS steps; see steps.h.
#include "http/steps.h"

#include "http/texts.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>

namespace http {
namespace {

// Both steps here check a request and either answer it on the spot or call the rest of the chain.
// The JSON step is a test alone: the parsed value is dropped, and the request goes on with its
// body as text.
bool is_body_method(std::string_view method) {
    return method == "PUT" || method == "POST" || method == "PATCH";
}

bool is_json_media_type(std::string_view content_type) {
    const auto media_type = content_type.substr(0, content_type.find(';'));
    return media_type.find(texts::kJsonMediaType) != std::string_view::npos;
}

bool parses_as_json(const std::string& body) {
    boost::json::parse_options options;
    options.max_depth = 4096; // the body limit bounds the work; do not refuse deep but valid documents
    boost::system::error_code ec;
    // The parsed tree lives in this arena and is released in one go on return, since the caller
    // needs just the yes or no.
    boost::json::monotonic_resource scratch;
    boost::json::parse(body, ec, &scratch, options);
    return !ec;
}

} // namespace

Step json_step() {
    return [](Request& request, Response& response, const Next& next) {
        if (is_body_method(request.method()) && is_json_media_type(request.header("Content-Type")) &&
            !parses_as_json(request.body())) {
            response.send(400, texts::kInvalidJson);
            return;
        }
        next();
    };
}

Step cors_step() {
    return [](Request& request, Response& response, const Next& next) {
        // Added before the OPTIONS check and before the rest runs, so that the 204 below carries
        // them too.
        for (const auto& [name, value] : texts::kCorsHeaders)
            response.add_header(std::string(name), std::string(value));
        if (request.method() == "OPTIONS") {
            response.status = 204;
            return;
        }
        next();
    };
}

} // namespace http
