// Neighbourhoods, filtered by state, name, abbreviated name, district name and district zone.
#include "resources/resource.h"

namespace resources {
namespace {
constexpr std::string_view kFilters[] = {"UFE_SG", "BAI_NO", "BAI_NO_ABREV", "NOME_DISTRITO", "ZONA_DISTRITO"};
}
const Resource Bairros{
    .name = "Bairros", .path = "/bairros", .table = "Bairros", .key = "IdBairro", .filters = kFilters};
} // namespace resources
