// Statement texts for the two SQL dialects: the bounded, filtered selection of a list and the delete
// by key. Identifiers come only from the resource declarations and are always quoted; every value a
// request supplies is a bound parameter, in the order of the conditions.
#pragma once

#include "db/connection.h"

#include <string>
#include <string_view>
#include <vector>

namespace db {

// The most rows a list returns.
inline constexpr int kMaxRows = 500;

// One filter condition: the column compared, by equality or by pattern (LIKE), with one text value.
struct Condition {
    std::string_view column;
    bool pattern = false;
    std::string value;
};

// Every "*" becomes "%"; everything else, "%" and "_" included, stays as it is.
std::string Troca_asterisco(std::string xInterm);

std::string quote_identifier(Dialect dialect, std::string_view name);

// SELECT of every column of `table`, at most kMaxRows rows, where all conditions hold (joined by AND,
// in the given order). Text comparisons do not regard case on either backend.
std::string select_statement(Dialect dialect, std::string_view table, const std::vector<Condition>& conditions);

// DELETE of the rows of `table` whose `key` equals the one (integer) parameter.
std::string delete_statement(Dialect dialect, std::string_view table, std::string_view key);

} // namespace db
