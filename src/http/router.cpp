// Route tree and matching; see router.h for the rules.
#include "http/router.h"

#include "http/texts.h"
#include "text/split.h"

#include <algorithm>

namespace http {

struct Router::Route {
    HandlingHandler handler;
    Blocking blocking;
};

// One position in the tree. A node that only leads to longer paths has no handlers and keeps route
// at -1.
struct Router::Node {
    std::map<std::string, std::vector<Route>, std::less<>> handlers;       // by method
    std::map<std::string, std::unique_ptr<Node>, std::less<>> children;    // literal segments, exact text
    std::vector<std::pair<std::string, std::unique_ptr<Node>>> parameters; // (name without ":", child)
    int route = -1; // the node's path as registered ("/bancos/:id") in paths_, once a handler is here
};

namespace {

// The segments are views into path, so its characters must outlive them. Empty segments are
// dropped, which makes "/" an empty list that ends at the root node.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> segments;
    for (const auto segment : text::split(path, '/'))
        if (!segment.empty()) segments.push_back(segment);
    return segments;
}

bool is_known_method(std::string_view method) {
    return std::find(kKnownMethods.begin(), kKnownMethods.end(), method) != kKnownMethods.end();
}

constexpr char kParameterMark = ':';

} // namespace

std::vector<PatternSegment> pattern_segments(std::string_view pattern) {
    std::vector<PatternSegment> segments;
    for (const auto segment : split_path(pattern)) {
        // front() needs a non-empty segment, which split_path guarantees.
        if (segment.front() == kParameterMark)
            segments.push_back({segment.substr(1), true});
        else
            segments.push_back({segment, false});
    }
    return segments;
}

std::string with_parameter(std::string_view pattern, std::string_view name) {
    std::string path(pattern);
    path.append("/").append(1, kParameterMark).append(name);
    return path;
}

std::string_view before_parameters(std::string_view pattern) {
    const char mark[] = {'/', kParameterMark};
    const auto parameter = pattern.find(std::string_view(mark, 2));
    return parameter == std::string_view::npos ? pattern : pattern.substr(0, parameter);
}

// Defined here, where Node is complete: the unique_ptr to the root needs the full type to destroy
// it.
Router::Router() : root_(std::make_unique<Node>()) {}
Router::~Router() = default;

void Router::add(std::string_view method, std::string_view path, Handler handler, Blocking blocking) {
    add(
        method, path,
        [handler = std::move(handler)](const Request& request, Response& response, Handling&) {
            handler(request, response);
        },
        blocking);
}

// Walks the pattern down from the root, creating missing nodes, and rebuilds the path in one
// normal form on the way, so "ping" and "/ping/" are both recorded as "/ping".
void Router::add(std::string_view method, std::string_view path, HandlingHandler handler, Blocking blocking) {
    Node* node = root_.get();
    RegisteredRoute route{std::string(method), ""};
    for (const auto [text, parameter] : pattern_segments(path)) {
        route.path += '/';
        if (parameter) {
            route.path += kParameterMark;
            route.path += text;
            const auto name = text;
            // Parameter children are told apart by name: ":id" and ":code" under one node are
            // separate branches, which walk tries in the order they were added.
            auto it = std::find_if(node->parameters.begin(), node->parameters.end(),
                                   [&](const auto& p) { return p.first == name; });
            if (it == node->parameters.end())
                it = node->parameters.emplace(node->parameters.end(), std::string(name),
                                              std::make_unique<Node>());
            node = it->second.get();
        } else {
            route.path += text;
            auto& child = node->children[std::string(text)];
            if (!child) child = std::make_unique<Node>();
            node = child.get();
        }
    }
    // Appends rather than replaces: registering the same method and path again gives a list of
    // handlers that dispatch runs in order.
    node->handlers[std::string(method)].push_back({std::move(handler), blocking});
    if (route.path.empty()) route.path += '/';
    // The first handler at a node, whatever its method, fixes the node's index in paths_; later
    // methods there share it.
    if (node->route < 0) {
        node->route = static_cast<int>(paths_.size());
        paths_.push_back(route.path);
    }
    if (std::find(registered_.begin(), registered_.end(), route) == registered_.end())
        registered_.push_back(std::move(route));
}

// Returns the node where the segments end, or null, leaving in params the name and raw text of
// each parameter on the way. A literal child is final, with no return to the parameters beside it:
// given "/a/b" and "/:x/c", the path "/a/c" enters "a", finds no "c" and fails.
const Router::Node* Router::walk(const Node& node, const std::vector<std::string_view>& segments,
                                 std::size_t index, std::string_view method,
                                 std::vector<std::pair<std::string_view, std::string_view>>& params) const {
    if (index == segments.size()) return &node;
    const auto segment = segments[index];
    if (const auto it = node.children.find(segment); it != node.children.end())
        return walk(*it->second, segments, index + 1, method, params);
    for (const auto& [name, child] : node.parameters) {
        const auto mark = params.size();
        params.emplace_back(name, segment);
        const Node* end = walk(*child, segments, index + 1, method, params);
        // With only GET on "/bancos/:id", a DELETE of "/bancos/7" is refused here and ends as 404,
        // while an unknown method is let through to get 405 from dispatch.
        if (end && (!is_known_method(method) || end->handlers.contains(method))) return end;
        // Drops what the failed branch collected, so that the next one starts with the parameters
        // of the path so far.
        params.resize(mark);
    }
    return nullptr;
}

Request::RouteMatch Router::match(std::string_view method, std::string_view path) const {
    // Relaxed order is enough, since this is a plain tally that no other data depends on.
    walks_.fetch_add(1, std::memory_order_relaxed);
    const auto segments = split_path(path);
    std::vector<std::pair<std::string_view, std::string_view>> params;
    Request::RouteMatch found;
    const Node* node = walk(*root_, segments, 0, method, params);
    if (!node) return found;
    found.node = node;
    found.route = node->route;
    for (const auto& [name, raw] : params)
        found.params.emplace_back(name, raw);
    return found;
}

const Request::RouteMatch& Router::resolve(const Request& request) const {
    // Dispatch, route_path, route_of and the blocking question for a request all come through
    // here, so they share one walk.
    if (!request.route_match()) request.keep_route_match(match(request.method(), request.path()));
    return *request.route_match();
}

void Router::dispatch(Request& request, Response& response, Handling& handling) const {
    const auto& found = resolve(request);
    const auto* node = static_cast<const Node*>(found.node);
    // A node without handlers is only a step towards longer paths: "/a" is 404 when just "/a/b" is
    // registered.
    if (!node || node->handlers.empty()) {
        response.send(404, texts::kNotFound);
        return;
    }
    // Set before the method is checked, so a 405 is also attributed to its route.
    handling.route = node->route;
    const auto it = node->handlers.find(request.method());
    if (it == node->handlers.end()) {
        response.send(405, texts::kMethodNotAllowed);
        return;
    }
    // Values stay raw until a handler is known to exist. Decoding them all first means a malformed
    // escape throws before any handler has run.
    for (const auto& [name, raw] : found.params)
        request.set_param(name, percent_decode(raw));
    for (const auto& route : it->second)
        route.handler(request, response, handling);
}

std::string Router::route_path(const Request& request) const {
    const auto* node = static_cast<const Node*>(resolve(request).node);
    // A node with handlers has a route of 0 or more, because add sets both together, so the index
    // is valid.
    if (node && node->handlers.contains(request.method()))
        return paths_[static_cast<std::size_t>(node->route)];
    std::string joined;
    for (const auto segment : split_path(request.path()))
        joined.append("/").append(segment);
    return joined.empty() ? "/" : joined;
}

// Relies on the order no < rarely < yes in the enum: a list holding a `no` and a `rarely` handler
// counts as `rarely`, and a single `yes` decides for the whole list.
Blocking Router::most_blocking(const Node* node, std::string_view method) {
    if (!node) return Blocking::no;
    const auto it = node->handlers.find(method);
    if (it == node->handlers.end()) return Blocking::no;
    Blocking most = Blocking::no;
    for (const auto& route : it->second)
        most = std::max(most, route.blocking);
    return most;
}

Blocking Router::blocking(const Request& request) const {
    return most_blocking(static_cast<const Node*>(resolve(request).node), request.method());
}

// Has no request to keep the match in, so each call walks the tree again and counts in walks_.
Blocking Router::blocking(std::string_view method, std::string_view path) const {
    return most_blocking(static_cast<const Node*>(match(method, path).node), method);
}

} // namespace http
