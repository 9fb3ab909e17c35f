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
// On SQLite an equality may also carry a range prefix (see caseless_prefix): the column is then also
// bound to the range of texts starting with it, which an index on the column can serve; the rows are
// then ordered by rowid, the order a scan of the table gives.
struct Condition {
    std::string_view column;
    bool pattern = false;
    std::string value;
    std::string range_prefix;
};

// The longest start of an equality value (blanks at its end set aside, as the comparison ignores them)
// made of ASCII characters that have no case: digits, punctuation, blanks, controls. No other character
// upper-cases to any of them, so every text equal to the value by upper case starts with this exact
// prefix. Codes, numbers and dates are all prefix; a name has none.
std::string caseless_prefix(std::string_view value);

// Binds the values of the conditions to a statement made by select_statement or count_statement, in their
// order; returns how many parameters it bound.
int bind_conditions(Statement& statement, const std::vector<Condition>& conditions);

// Every "*" becomes "%"; everything else, "%" and "_" included, stays as it is.
std::string stars_to_percent(std::string pattern);

std::string quote_identifier(Dialect dialect, std::string_view name);

// A column a page is ordered by. A caseless one (text) is ordered without regard to case on SQLite as well,
// as SQL Server's usual collation orders it.
struct Ordering {
    std::string column; // the database's own name of the column
    bool descending = false;
    bool caseless = false;
};

// What a list selects: the select list, the source (a quoted table, or a parenthesised query with an
// alias), whether duplicate rows are removed, and the column ordered by, descending (none when empty).
// A paged selection is ordered by `page_order` instead, and takes its rows from an offset up to a count,
// both bound as parameters after the conditions' values (bind_page).
struct Selection {
    std::string columns = "*";
    std::string from;
    bool distinct = false;
    std::string order_desc;
    bool paged = false;
    std::vector<Ordering> page_order = {};
    // A condition of its own the rows must also meet (a rendered db::Filter, with its own markers, bound
    // after the conditions' values and before the page's), or empty.
    std::string condition = {};
};

// The selection's rows where all conditions hold (joined by AND, in the given order), ordered, at most
// kMaxRows of them, or for a paged one the page. Text comparisons do not regard case on either backend.
std::string select_statement(Dialect dialect, const Selection& selection,
                             const std::vector<Condition>& conditions);

// Binds the page of a paged selection's statement: `offset` rows passed over, at most `count` taken;
// `bound` is how many parameters the statement's conditions (and its own condition) took.
void bind_page(Statement& statement, Dialect dialect, int bound, std::int64_t offset, std::int64_t count);

// The number of the selection's rows where all conditions hold, however many pages they fill.
std::string count_statement(Dialect dialect, const Selection& selection,
                            const std::vector<Condition>& conditions);

// A statement that yields no row but the metadata of every column of `table`.
std::string columns_statement(Dialect dialect, std::string_view table);
// The same for any source of rows: a quoted table, or a parenthesised query with an alias.
std::string source_columns_statement(Dialect dialect, std::string_view source);

// DELETE of the rows of `table` whose `key` equals the one (integer) parameter.
std::string delete_statement(Dialect dialect, std::string_view table, std::string_view key);

} // namespace db
