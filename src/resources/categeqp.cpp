// Equipment categories: the groups equipment belongs to, filtered by group name.
#include "resources/resource.h"

namespace resources {
namespace {
constexpr std::string_view kFilters[] = {"GrupoEQP"};
}
const Resource CategEQP{
    .name = "CategEQP", .path = "/categeqp", .table = "CategEQP", .key = "IdCatEQP", .filters = kFilters};
} // namespace resources
