// The front: everything the service does with a request between reading it and writing its answer.
//
// A request passes the steps (steps.h, auth/step.h) and then the router; whatever escapes as an exception
// becomes the error page (500), logged with its cause. The response carries one body with its content
// type, as its handler or a step set it (message.h). The front also owns the
// request rules that do not depend on a route: the method a POST stands for, the answer when too many
// requests are in processing, the answers to requests that cannot be read, and which answers close the
// connection. It is built once before the listener opens and only read afterwards.
#pragma once

#include "http/handling.h"
#include "http/message.h"
#include "http/router.h"
#include "http/steps.h"
#include "logging/logging.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace http {

using Message = boost::beast::http::request<boost::beast::http::string_body>;

class Front {
public:
    explicit Front(const logging::Logger& log = logging::null_logger()) : log_(&log) {}

    void use(Step step);
    void use(HandlingStep step) { steps_.push_back(std::move(step)); }
    Router& router() { return router_; }
    const Router& router() const { return router_; }

    // The request a parsed message stands for: its method upper-cased, or for a POST the method its
    // texts::kMethodOverrideHeaders names (the first present and not empty).
    static Request request_from(Message&& message);
    // Whether handling this request may wait, so that it belongs on a worker thread.
    Blocking blocking(const Request& request) const { return router_.blocking(request); }
    // Runs the steps and the router, answers failures with the error page, and finishes the response; the
    // handling tells the steps and the handler where they run, and learns the route answered.
    void handle(Request& request, Response& response, Handling& handling) const;

    // 0 when the message's framing is sound; else the status that refuses it: 400 for a Transfer-Encoding
    // whose last coding is not chunked, 501 when it names a coding we do not know, or a coding besides
    // chunked on a chunked body (`chunked` tells whether the parser read the body as chunked).
    static int framing_refusal(const Message& message, bool chunked);
    // The request target as the access log shows it: the value of every query parameter that may carry a
    // credential (Authorization, password, token, secret, key, ...) replaced by "***", as sent otherwise.
    static std::string loggable_target(std::string_view target);
    // The answer when the most requests allowed are already in processing, counted for the route the
    // request was meant for.
    Answer busy(const Request& request) const { return {busy(), unhandled(request)}; }
    static Response busy();
    // The answer to a login that needs the slow password hash while the logins waiting for it are too many.
    Answer logins_busy(const Request& request) const { return {logins_busy(), unhandled(request)}; }
    static Response logins_busy();
    // The answer to a request that could not be read whole or framed (400, 413, 414, 431, 501); the
    // connection then closes.
    static Response rejection(int status);
    // Whether the connection stays open after this answer: as the client asked, but never after a 404.
    static bool keeps_alive(const Response& response, bool client_keep_alive) {
        return client_keep_alive && response.status != 404;
    }

private:
    // The handling of a request answered without passing the steps: the route it was meant for.
    Handling unhandled(const Request& request) const {
        Handling handling;
        handling.route = router_.route_of(request);
        return handling;
    }
    void run(std::size_t index, Request& request, Response& response, Handling& handling) const;
    // The error page for a failure nobody logged yet, which is logged as an error.
    void answer_unexpected(const Request& request, Response& response, std::string_view message) const;

    const logging::Logger* log_;
    std::vector<HandlingStep> steps_;
    Router router_;
};

// The HTML page of a 500 answer: title, heading, the message and the (decoded) path, all escaped.
std::string error_page(std::string_view message, std::string_view path);
// Answers the request with the 500 error page showing `message`: what a handler sends for a failure whose
// cause it has logged itself, and what the front sends for one that escapes.
void send_error_page(const Request& request, Response& response, std::string_view message);

// Appends `text` with the five characters that HTML gives meaning escaped.
void append_escaped_html(std::string& out, std::string_view text);

} // namespace http
