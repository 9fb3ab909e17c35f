// A list's query as a value, and the one place that writes it as SQL: the source of its rows (a table, or a
// selection of its own as data, db/selection.h), the columns selected, one tree of conditions, the ordering,
// the page. render_select and render_count give the statement text for a dialect with the values to bind in
// the order of its "?" markers; bind binds them. Only names from the query (which come from resource
// declarations and from the columns the database reported) ever become statement text, quoted; every value a
// request supplies is a bound parameter.
//
// The conditions: a row must meet every one of Conditions::all, each a node of one tree. The nodes are
// those of a client's `$filter` (comparisons joined by and, or, not; in lists; startswith and contains)
// and the name=value filters of the lists (`equals`, `matches`). What each binds:
//   - integers and booleans (1, 0) as integers; everything else as text;
//   - dates as "YYYY-MM-DD"; date-times (and a date against a date-time column, as its midnight) in the
//     form the dialect reads them in (SqlDialect::date_time);
//   - decimals as written, through the dialect's decimal marker;
//   - startswith and contains: a LIKE pattern whose %, _, [ and \ are escaped with \;
//   - name=value filters: their text as given (a pattern's "*" already made "%", by stars_to_percent).
// A comparison follows SQL's rules for null: a row whose column is null matches no comparison with a value,
// whatever the operator, and neither does its negation; `eq null` and `ne null` test for null. Text
// comparisons do not regard case on either backend.
#pragma once

#include "db/connection.h"
#include "db/dialect.h"
#include "db/selection.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// The most rows a list returns.
inline constexpr int kMaxRows = 500;

// A column a condition names: its name as the database reports it, and its type kind.
struct FilterColumn {
    std::string name;
    TypeKind kind = TypeKind::unknown;
};

enum class Op { eq, ne, gt, ge, lt, le };
enum class LiteralKind { text, integer, decimal, boolean, date, date_time, guid, null };

// A value in a normal form: the text itself, a decimal's digits as written, a date "YYYY-MM-DD", a
// date-time's UTC date and its UTC time "HH:MM:SS[.fffffff]" (trailing zeros of the fraction dropped).
struct Literal {
    LiteralKind kind = LiteralKind::null;
    std::int64_t integer = 0; // integer; boolean as 1 or 0
    std::string text;         // text, decimal, guid; the date of a date or a date-time
    std::string time;         // the time of a date-time
};

enum class NodeKind {
    all_of,
    any_of,
    negation,
    comparison,
    in_list,
    starts_with,
    contains,
    // A name=value filter: the column equals the (upper-cased) text without regard to case.
    equals,
    // A name=value filter with a pattern: the column is LIKE the (upper-cased) pattern, % and _ wildcards.
    matches,
};

// One node of the tree; children are indices into Conditions::nodes.
struct Node {
    NodeKind kind = NodeKind::comparison;
    std::vector<std::size_t> children; // all_of, any_of: two or more; negation: one
    std::size_t column = 0;            // index into Conditions::columns
    Op op = Op::eq;
    std::vector<Literal> values; // comparison: one; in_list: one or more; the others that compare: one
    // equals: a start every matching text has (see caseless_prefix), bound as a range over the column so
    // that an index on it can find the rows; empty when the column's order cannot serve.
    std::string range_prefix = {};
};

struct Conditions {
    std::vector<FilterColumn> columns; // each once (a name may come twice, with different kinds)
    std::vector<Node> nodes;
    std::vector<std::size_t> all; // the nodes a row must meet, joined by AND in this order

    // The index of the column, added when it is not there yet.
    std::size_t column(const FilterColumn& column);
    std::size_t add(Node node);
    // Adds a name=value filter to the conditions a row must meet: `equals` (with its range prefix, or
    // none) or `matches`.
    void must_equal(std::string_view column, std::string value, std::string range_prefix = {});
    void must_match(std::string_view column, std::string pattern);
    bool empty() const { return all.empty(); }
};

// The longest start of an equality value (blanks at its end set aside, as the comparison ignores them)
// made of ASCII characters that have no case: digits, punctuation, blanks, controls. No other character
// upper-cases to any of them, so every text equal to the value by upper case starts with this exact
// prefix. Codes, numbers and dates are all prefix; a name has none.
std::string caseless_prefix(std::string_view value);

// Every "*" becomes "%"; everything else, "%" and "_" included, stays as it is.
std::string stars_to_percent(std::string pattern);

// One value to bind, in the order of the "?" markers: an integer (bound with bind_int), a text, or null.
struct Binding {
    bool is_integer = false;
    std::int64_t integer = 0;
    std::string text;
    bool is_null = false;

    bool operator==(const Binding&) const = default;
};

// A column rows are ordered by. A caseless one (text) is ordered without regard to case on SQLite as well,
// as SQL Server's usual collation orders it.
struct Ordering {
    std::string column; // the database's own name of the column
    bool descending = false;
    bool caseless = false;
    TypeKind kind = TypeKind::unknown; // how a continuation's value of the column is bound (Query::after)
};

// How duplicate rows are removed: not at all; from the rows as selected; or from the source's whole rows
// before the columns are selected (fewer columns selected would otherwise make fewer rows).
enum class Distinct { none, rows, whole_rows };

// A page: the rows passed over, and the most rows taken.
struct Page {
    std::int64_t offset = 0;
    std::int64_t count = 0;
};

struct Query {
    std::string_view table;               // the table; for a selection of its own, the name it goes by
    const Selection* selection = nullptr; // that selection (db/selection.h), or null for the table
    std::vector<std::string> columns;     // the database's names of the columns selected; empty: all of them
    Distinct distinct = Distinct::none;
    Conditions where;
    std::vector<Ordering> order;
    // Without a page, at most kMaxRows rows, and rows found through a range (Node::range_prefix) are put
    // back in the table's own order when no other order is given.
    std::optional<Page> page;
    // A continuation: only the rows that come after a row whose order columns held these values, one per
    // Ordering of `order` (null: the column was null), in the order's own terms (nulls first ascending,
    // last descending; text without regard to case where the ordering is caseless). Each value is as a
    // row gave it: an integer for integers and bits, else the cell's text. The order must end in a column
    // that tells rows apart, so that "after" leaves no tie. It is not part of render_count's rows.
    std::optional<std::vector<std::optional<Binding>>> after;
};

struct Rendered {
    std::string sql;
    std::vector<Binding> values;
};

// The query's rows.
Rendered render_select(Dialect dialect, const Query& query);
// The number of the query's rows, however many pages they fill.
Rendered render_count(Dialect dialect, const Query& query);
// A statement that yields no row but the metadata of every column of the query's source.
std::string render_columns(Dialect dialect, const Query& query);
// The conditions alone, joined by AND (each node but the name=value ones parenthesised), their values
// appended to `values`.
std::string render_conditions(Dialect dialect, const Conditions& where, std::vector<Binding>& values);
// DELETE of the rows of `table` whose `key` equals the one (integer) value.
Rendered render_delete(Dialect dialect, std::string_view table, std::string_view key, std::int64_t value);

// A row written to a table: the columns given, each with its value; the columns of the stored row that
// the statement answers, as the database names them (read back in the same statement: OUTPUT on SQL
// Server, RETURNING on SQLite); for an update, the key column and the key of the row changed.
struct Write {
    std::string_view table;
    std::vector<std::pair<std::string, Binding>> values;
    std::vector<std::string> answered;
    std::string_view key = {};
    Binding key_value = {};
};

// INSERT of one row, answering its stored columns. Without values, the row of the table's defaults.
Rendered render_insert(Dialect dialect, const Write& write);
// UPDATE of the row whose key equals the write's key value, answering its stored columns. At least one
// value.
Rendered render_update(Dialect dialect, const Write& write);
// The answered columns of the row whose key equals the key value; `for_update` keeps the row locked
// against other writers until the transaction ends (SQL Server; SQLite's writer holds the database).
Rendered render_select_row(Dialect dialect, const Write& row, bool for_update);

// Binds the values to the statement's parameters 1, 2, ...
void bind(Statement& statement, const std::vector<Binding>& values);

} // namespace db
