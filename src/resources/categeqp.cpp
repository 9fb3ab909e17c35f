// Equipment categories: the groups equipment belongs to, filtered by group name.
#include "resources/resource.h"

namespace resources {
namespace {
constexpr std::string_view filters[] = {"GrupoEQP"};
}
const Resource CategEQP{"CategEQP", "/categeqp", "CategEQP", "IdCatEQP", filters};
} // namespace resources
