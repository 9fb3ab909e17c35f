// Member keys of the row objects, made from the column names the database reports.
//
// Blanks are removed; an underscore is dropped and the character after it is kept upper-cased (a
// trailing underscore just disappears); every other character is lower-cased. Only the ASCII letters
// change case, so accented letters, digits and signs such as 'º' stay as they are. A name that leaves
// nothing (say, a lone "_") gives an empty key, and such a column is not written at all.
//
//   IdBairro -> idbairro    UFE_SG -> ufeSg    NFe_NumProtocolo -> nfeNumprotocolo
//   DESCRIÇÃO -> descriÇÃo  A__B -> a_b         "Nome Fantasia" -> nomefantasia
#pragma once

#include <string>
#include <string_view>

namespace json {

std::string member_key(std::string_view column_name);

} // namespace json
