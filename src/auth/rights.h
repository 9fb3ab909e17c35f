// What a client may call: rights written "METHOD /path", as a client's Allow key lists them.
//
// A right's path is a route's path without its parameters: "DELETE /categeqp" allows the route
// DELETE /categeqp/:id, "GET /bancos" the list GET /bancos. "*" stands for any method or any path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace auth {

struct Right {
    std::string method; // upper case, or "*"
    std::string path;   // "/segment[/...]" without a trailing "/", or "*"
    bool operator==(const Right&) const = default;
};

// The rights of a comma-separated list ("GET /bancos, DELETE /categeqp"). Blank items are skipped; an
// item that is not "METHOD /path" is left out and described in `problems`.
std::vector<Right> parse_rights(std::string_view list, std::vector<std::string>& problems);

// Whether `rights` allow `method` on the route registered as `route_path` ("/categeqp/:id").
bool allows(const std::vector<Right>& rights, std::string_view method, std::string_view route_path);

// The route's path as a right names it: up to its first parameter ("/categeqp/:id" -> "/categeqp").
std::string_view right_path(std::string_view route_path);

// The 403 answer's text: client "<user>" may not <METHOD> <path>.
std::string forbidden_message(std::string_view user, std::string_view method, std::string_view path);

} // namespace auth
