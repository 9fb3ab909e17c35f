// The catalogue of resources in the order their routes are registered.
#include "resources/catalog.h"

#include <array>

namespace resources {

std::span<const Resource* const> catalog() {
    static constexpr std::array<const Resource*, 6> all = {&Bancos, &Bairros,      &CategEQP,
                                                           &Modelo, &ViewNotas001, &PessoaFJ};
    return all;
}

} // namespace resources
