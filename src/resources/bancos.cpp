// Bank accounts, filtered by any of their text columns.
#include "resources/resource.h"

namespace resources {
namespace {
// clang-format off
constexpr std::string_view kFilters[] = {
    "Banco", "NomeBanco", "Agência", "Conta", "Dac_Banco", "Carteira", "Dac_Agência", "Dac_AgConta",
    "Pre_multa_dia", "Pos_multa_dia", "Obs_Line2", "Obs_Line3", "Obs_Line4", "Reduzido_confirp", "BLayOut",
    "Cd_portador", "Tipo_conta", "Prefixo_rateio", "Cd_historico", "Cd_tipo_de_paga", "Obs", "CodigoEmpresa",
    "SerieCheque", "Hist_Notas", "Hist_NFs", "CodigoTransmissao", "Complemento", "Convenio", "DARF_Code"};
// clang-format on
} // namespace
const Resource Bancos{
    .name = "Bancos", .path = "/bancos", .table = "Bancos", .key = "IdBanco", .filters = kFilters};
} // namespace resources
