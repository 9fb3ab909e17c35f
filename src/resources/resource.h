// A published resource as data: everything that tells one resource from another. The generic model and
// controller serve all six by reading these declarations.
#pragma once

#include "db/selection.h"

#include <span>
#include <string>
#include <string_view>

namespace resources {

struct Resource {
    std::string_view name;  // in the error and log texts: "Erro ao excluir <name>:", "list of <name> failed"
    std::string_view path;  // base path of the routes: "/categeqp"
    std::string_view table; // the table listed and deleted from; for a view, the name of its selection
    std::string_view key;   // key column, also the member of the delete answer; empty: deletes are refused
    std::span<const std::string_view> filters; // query names, each also the column it compares, in order
    // Columns of the table that never leave the service (matched without regard to case): the list
    // names every other column the table has.
    std::span<const std::string_view> withheld = {};
    // A selection of its own in place of the table (db/selection.h), which the data layer writes in the
    // connection's dialect. The filters compare the columns it names; its rows are made distinct and
    // ordered by `order_desc`, descending, before the row bound applies.
    const db::Selection* view = nullptr;
    std::string_view order_desc = {};
    // A column whose values tell the rows apart where there is no key: pages are ordered by it last, so
    // that their order is stable.
    std::string_view row_key = {};
};

// Each declared in its own file.
extern const Resource Bancos;
extern const Resource Bairros;
extern const Resource CategEQP;
extern const Resource Modelo;
extern const Resource ViewNotas001;
extern const Resource PessoaFJ;

} // namespace resources
