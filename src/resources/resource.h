// A published resource as data: everything that tells one resource from another. The generic controller
// and model serve all of them by reading these declarations.
#pragma once

#include <string_view>

namespace resources {

struct Resource {
    std::string_view name; // as in the handler names and the error texts: "Bancos", "CategEQP", ...
    std::string_view path; // base path of its routes: "/bancos"
};

} // namespace resources
