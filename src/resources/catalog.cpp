// The catalogue of resources; each resource's declaration lives in its own file beside this one.
#include "resources/catalog.h"

#include <array>

namespace resources {

namespace {
constexpr Resource kBancos{"Bancos", "/bancos"};
constexpr Resource kBairros{"Bairros", "/bairros"};
constexpr Resource kCategEQP{"CategEQP", "/categeqp"};
constexpr Resource kModelo{"Modelo", "/modelo"};
constexpr Resource kViewNotas001{"ViewNotas001", "/viewnotas001"};
constexpr Resource kPessoaFJ{"PessoaFJ", "/pessoafj"};
constexpr std::array<const Resource*, 6> kAll = {&kBancos, &kBairros, &kCategEQP, &kModelo, &kViewNotas001,
                                                 &kPessoaFJ};
} // namespace

std::span<const Resource* const> catalog() { return kAll; }

} // namespace resources
