// The texts the resource handlers answer with; the same for every resource.
#pragma once

#include <string_view>

namespace resources::texts {

inline constexpr std::string_view kConnectionFailed = "Erro ao conectar com o Banco de Dados !";
inline constexpr std::string_view kNoRecords = "Registro(s) no RECURSO não encontrado(s) !";
// "Erro ao excluir <Resource>:" followed by the database's message: the answer to a refused delete.
inline constexpr std::string_view kDeleteError = "Erro ao excluir ";
inline constexpr std::string_view kDeleteErrorEnd = ":";
// "'<key>' is not a valid integer value for Integer type": the answer to a path key that is not an integer.
inline constexpr std::string_view kNotAnInteger = "'";
inline constexpr std::string_view kNotAnIntegerEnd = "' is not a valid integer value for Integer type";
// The message of the error page when a list fails; the database's own message goes to the log only.
inline constexpr std::string_view kListFailed = "The list could not be read";

} // namespace resources::texts
