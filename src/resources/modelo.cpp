// Equipment models, filtered by name.
#include "resources/resource.h"

namespace resources {
namespace {
constexpr std::string_view filters[] = {"NomeMDL"};
}
const Resource Modelo{"Modelo", "/modelo", "Modelo", "IdMDL", filters};
} // namespace resources
