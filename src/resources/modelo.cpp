// Equipment models, filtered by name.
#include "resources/resource.h"

namespace resources {
namespace {
constexpr std::string_view kFilters[] = {"NomeMDL"};
}
const Resource Modelo{
    .name = "Modelo", .path = "/modelo", .table = "Modelo", .key = "IdMDL", .filters = kFilters};
} // namespace resources
