// Persons and companies: every column of the table but the two stored passwords, filtered by any of
// their text columns.
#include "resources/resource.h"

namespace resources {
namespace {
// clang-format off
constexpr std::string_view kFilters[] = {
    "CNPJ", "Inscri\u00E7\u00E3oM", "Inscri\u00E7\u00E3oCCM", "Inscri\u00E7\u00E3oEST", "MARCA",
    "Raz\u00E3o", "Endere\u00E7o", "Nosso_Num", "Duns_Number", "STATUS", "BAIRRO", "CIDADE", "CEP", "ESTADO",
    "TRONCO", "CPOSTAL", "ENDCOB", "MUNICOB", "CEPCOB", "BAICOB", "UFCOB", "ENDENT", "CEPENT", "BAIENT",
    "UFENT", "CIDENT", "Fabrica", "OBSpj", "NFSerieEDI", "RegimeFiscal", "FornecABC", "ClienteABC", "Paiz",
    "Fone", "Fax", "EmailC", "EmailE", "EmailCT", "Site00", "RespCad", "ObsFJ", "IBGE", "Complemento",
    "NFe_email00", "NFe_assunto", "NFe_textopadrao", "ContatoP", "ContatoM", "NFe_CNAE", "NFe_Versao",
    "NFe_HostSmtp", "NFe_HostMainMail", "Restr_fatMsg00", "NFe_NomeCertificado", "ObsJF", "Suframa",
    "Contador_Nome", "Contador_Email", "Contador_Cpf", "Contador_CRC", "Contador_NIRE", "Contador_UF",
    "Contador_Frase", "Contador_Responsavel", "Contador_RespFuncao", "Contador_CNPJ", "CNPJ_Auto",
    "pCOMPRAS"};
// clang-format on
// The passwords of the outgoing-mail account and of the digital certificate.
constexpr std::string_view kWithheld[] = {"NFe_HostPass", "NFe_CertificadoPass"};
} // namespace
const Resource PessoaFJ{.name = "PessoaFJ",
                        .path = "/pessoafj",
                        .table = "PessoaFJ",
                        .key = "IdPess",
                        .filters = kFilters,
                        .withheld = kWithheld};
} // namespace resources
