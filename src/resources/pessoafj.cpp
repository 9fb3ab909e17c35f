// Persons and companies. Not published yet.
#include "resources/resource.h"

namespace resources {
const Resource PessoaFJ{"PessoaFJ", "/pessoafj", "", "IdPess", {}};
} // namespace resources
