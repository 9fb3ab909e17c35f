// Rights; see rights.h.
#include "auth/rights.h"

#include "http/router.h"
#include "text/split.h"
#include "text/trim.h"

namespace auth {

// Turns the text of an Allow list into rights and checks routes against them. parse_rights()
// brings methods and paths to one form up front, because allows() compares them exactly, without
// folding case or slashes. A malformed item adds a problem and does not stop the items after it;
// duplicates are kept.
std::vector<Right> parse_rights(std::string_view list, std::vector<std::string>& problems) {
    std::vector<Right> rights;
    for (const auto piece : text::split(list, ',')) {
        const auto item = text::trim(piece, text::kControlBlanks);
        if (item.empty()) continue;
        const auto blank = item.find_first_of(" \t");
        const auto path = blank == std::string_view::npos
                              ? std::string_view{}
                              : text::trim(item.substr(blank), text::kControlBlanks);
        // An item without a blank, such as "GET", has an empty path, which must be tested before
        // front() is called. A second blank, as in "GET /a b", is refused too.
        if (path.empty() || path.find_first_of(" \t") != std::string_view::npos ||
            (path != "*" && path.front() != '/')) {
            std::string problem(1, '"');
            problem.append(item).append("\" is not METHOD /path (or METHOD *)");
            problems.push_back(std::move(problem));
            continue;
        }
        Right right{std::string(item.substr(0, blank)), std::string(path)};
        // Folds ASCII letters only and leaves "*" as it is.
        for (auto& c : right.method)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // "/bancos/" and "//bancos" name the route "/bancos", as the router reads them.
        if (right.path != "*") {
            // Rebuilt from the non-empty segments: "//bancos/" becomes "/bancos", and a path of
            // slashes alone becomes "/".
            std::string clean;
            for (const auto segment : text::split(right.path, '/')) {
                if (!segment.empty()) {
                    clean += '/';
                    clean += segment;
                }
            }
            if (clean.empty()) clean += '/';
            right.path = std::move(clean);
        }
        rights.push_back(std::move(right));
    }
    return rights;
}

// One matching right is enough, and an empty list allows nothing. The right "/categeqp" covers
// "/categeqp/:id" because the character after the prefix, at index 9, is "/"; it does not cover
// "/categeqpx". A right to "/" covers that route alone, unlike "*".
bool allows(const std::vector<Right>& rights, std::string_view method, std::string_view route_path) {
    for (const auto& right : rights) {
        if (right.method != "*" && right.method != method) continue;
        if (right.path == "*" || right.path == route_path) return true;
        // A resource's keyed routes belong to it.
        if (right.path != "/" && route_path.size() > right.path.size() &&
            route_path.starts_with(right.path) && route_path[right.path.size()] == '/')
            return true;
    }
    return false;
}

// The result is a view, so the route's text must outlive it.
std::string_view right_path(std::string_view route_path) {
    return http::before_parameters(route_path);
}

std::string forbidden_message(std::string_view user, std::string_view method, std::string_view path) {
    return "client \"" + std::string(user) + "\" may not " + std::string(method) + " " + std::string(path);
}

} // namespace auth
