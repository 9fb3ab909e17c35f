// The route table: a tree of path segments whose nodes hold handlers per method.
//
// Matching walks the request path one segment at a time. A literal child that equals the segment
// (case included) is always taken. Otherwise a parameter child (":name") is taken only if the rest of
// the path leads, below it, to a node with a handler for the request's method - or the method is not one
// of the six the framework knows (kKnownMethods), in which case the walk is allowed to end on a 405.
// No match: 404. At the last node: handlers for the method run; handlers only for other methods give
// 405; none, 404.
#pragma once

#include "http/handling.h"
#include "http/message.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace http {

using Handler = std::function<void(const Request&, Response&)>;
// A handler that also reads or sets the request's handling (handling.h): a list, which may be tried under a
// deadline, decline, and take a kept body's storage.
using HandlingHandler = std::function<void(const Request&, Response&, Handling&)>;

// The methods the framework knows. On a path with a parameter, one of these that has no handler there
// gives 404 rather than 405 (see the matching rule above).
inline constexpr std::array<std::string_view, 6> kKnownMethods = {"GET",  "PUT",    "POST",
                                                                  "HEAD", "DELETE", "PATCH"};

// Whether a handler may wait (on a database). `no`: it runs on the connection's own I/O thread. `yes`: on
// the worker pool. `rarely`: it is first tried on the I/O thread under a deadline (Handling::deadline),
// and runs on the worker pool when it declines (Handling::decline).
enum class Blocking { no, rarely, yes };

// Route paths as registered are patterns: segments joined by "/", a parameter segment written ":" and its
// name ("/bancos/:id"; the root is "/"). The functions below and Router::add are the only code that knows
// that syntax.
struct PatternSegment {
    std::string_view text; // the literal segment, or the parameter's name without ":"
    bool parameter = false;
};
// The segments of a pattern, empty ones (a doubled or trailing "/") left out.
std::vector<PatternSegment> pattern_segments(std::string_view pattern);
// `pattern` followed by a parameter segment named `name`: ("/bancos", "id") -> "/bancos/:id".
std::string with_parameter(std::string_view pattern, std::string_view name);
// The part of a pattern before its first parameter segment: "/categeqp/:id" -> "/categeqp".
std::string_view before_parameters(std::string_view pattern);

// A route as registered: its method and its path pattern.
struct RegisteredRoute {
    std::string method;
    std::string path;
    bool operator==(const RegisteredRoute&) const = default;
};

class Router {
public:
    Router();
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // "ping", "/ping" and "/ping/" name the same route; ":id" marks a parameter segment.
    void add(std::string_view method, std::string_view path, Handler handler,
             Blocking blocking = Blocking::no);
    void add(std::string_view method, std::string_view path, HandlingHandler handler,
             Blocking blocking = Blocking::no);

    // Where the request's method and path lead: walked through the tree the first time it is asked for a
    // request, and kept with the request (Request::route_match) for every later question about it.
    const Request::RouteMatch& resolve(const Request& request) const;
    // How many times a path was walked through the tree (by resolve, or by a question asked with a bare
    // method and path).
    std::uint64_t walks() const { return walks_.load(std::memory_order_relaxed); }

    // How much the handlers that `dispatch` would run for the request (or this method and path) may wait:
    // the most any of them may.
    Blocking blocking(const Request& request) const;
    Blocking blocking(std::string_view method, std::string_view path) const;

    // Runs the matching handlers, or answers 404 "Not Found" / 405 "Method Not Allowed"; the handling
    // learns the route reached. Path parameters are percent-decoded into the request; a malformed escape
    // throws text::EncodingError.
    void dispatch(Request& request, Response& response, Handling& handling) const;

    // The path of the route `dispatch` would run for the request, as it was registered ("/bancos/:id");
    // the path's own segments joined by "/" when no route has a handler for it.
    std::string route_path(const Request& request) const;

    // Every method and path that has handlers, once each, in the order they were first registered: what
    // the router serves, for whoever describes it.
    const std::vector<RegisteredRoute>& routes() const { return registered_; }
    // Every registered path, once each, in the order first registered; Handling::route indexes it.
    const std::vector<std::string>& paths() const { return paths_; }
    // The index in paths() of the path `dispatch` would reach for the request; -1 for none.
    int route_of(const Request& request) const { return resolve(request).route; }

private:
    struct Node;
    struct Route;
    const Node* walk(const Node& node, const std::vector<std::string_view>& segments, std::size_t index,
                     std::string_view method,
                     std::vector<std::pair<std::string_view, std::string_view>>& params) const;
    Request::RouteMatch match(std::string_view method, std::string_view path) const;
    static Blocking most_blocking(const Node* node, std::string_view method);
    std::unique_ptr<Node> root_;
    std::vector<RegisteredRoute> registered_;
    std::vector<std::string> paths_;
    mutable std::atomic<std::uint64_t> walks_{0};
};

} // namespace http
