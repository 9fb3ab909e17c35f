// The front every request passes: the JSON step, the CORS step, the authentication step, then the router.
//
// Steps form an onion: each gets the request, the response and the rest of the chain, and either answers
// and stops or calls the rest. Whatever escapes the chain as an exception becomes the error page (500).
// After the chain, the response is finished: a JSON content becomes an application/json body, a text
// becomes a text/html body. The Front is built once before the listener opens and only read afterwards.
#pragma once

#include "http/message.h"
#include "http/router.h"

#include <functional>
#include <string>
#include <vector>

namespace http {

using Next = std::function<void()>;
using Step = std::function<void(Request&, Response&, const Next&)>;

// The accepted Basic-authentication pair. While either text is empty, no request gets through.
struct Credentials {
    std::string user;
    std::string password;
};

// Parses the bodies of PUT, POST and PATCH requests whose media type names JSON (400 "Invalid JSON"
// when they do not parse) and, on the way back, writes a JSON content as the body with its charset.
Step json_step(std::string charset);
// Adds the CORS headers to every answer after it and answers OPTIONS with 204.
Step cors_step();
// Basic authentication against the given pair; the query parameter "Authorization" stands in for a
// missing header.
Step basic_auth_step(Credentials accepted);

class Front {
public:
    void use(Step step) { steps_.push_back(std::move(step)); }
    Router& router() { return router_; }

    // Runs the steps and the router, answers failures with the error page, and finishes the response.
    void handle(Request& request, Response& response) const;
    // Whether handling this request may wait, so that it belongs on a worker thread.
    bool blocking(const Request& request) const { return router_.blocking(request.method(), request.path()); }

private:
    void run(std::size_t index, Request& request, Response& response) const;
    std::vector<Step> steps_;
    Router router_;
};

// The HTML page of a 500 answer: title, heading, the message and the (decoded) path, all escaped.
std::string error_page(std::string_view message, std::string_view path);

// Exposed for unit tests: how the decoded credentials text is cut into user name, password, ...
std::vector<std::string> split_credentials(std::string_view text);

} // namespace http
