// The texts the resource handlers answer with; the same for every resource.
#pragma once

#include <string_view>

namespace resources::texts {

inline constexpr std::string_view kConnectionFailed = "Erro ao conectar com o Banco de Dados !";
inline constexpr std::string_view kNoRecords = "Registro(s) no RECURSO não encontrado(s) !";
// "Erro ao listar <Resource>: " and "Erro ao excluir <Resource>:", each followed by the failure's message.
inline constexpr std::string_view kListError = "Erro ao listar ";
inline constexpr std::string_view kListErrorEnd = ": ";
inline constexpr std::string_view kDeleteError = "Erro ao excluir ";
inline constexpr std::string_view kDeleteErrorEnd = ":";
// The message of the error page when a list fails; the database's own message is not shown.
inline constexpr std::string_view kListFailed = "The list could not be read";

} // namespace resources::texts
