// A client's row filter, as the `$filter` query option writes it (the part of that language listed below),
// parsed against the columns it may name and rendered as an SQL condition for either dialect.
//
//     Nome eq 'Ana' and (Valor ge 10.5 or not Ativo eq true)
//     Codigo in (1, 2, 3) and Quando lt 2025-02-01T00:00:00-03:00 and Obs ne null
//     startswith(Nome,'Jo') or contains(Nome,'50%')
//
// Comparisons are `Column op value` with op one of eq ne gt ge lt le; `and`, `or`, `not` (not binds
// tighter than and, and tighter than or) and parentheses combine them. Keywords are lower case; column
// names match the given list without regard to case. Only names from that list ever become statement text,
// quoted; every value is a bound parameter.
//
// Values, and what each column kind takes:
//   text 'it''s'                       text, fixed_text, time, unknown; guid when it holds a GUID
//   integer -12 (64-bit), decimal 1.50  integer, decimal, real (no exponent; at most 19 digits each side)
//   true, false                        bit
//   date 2025-01-31                    date, date_time (as its midnight)
//   date-time 2025-01-31T10:00, with seconds and up to 7 digits of a fraction, then Z or +hh:mm or -hh:mm,
//                                      date_time only; converted to UTC
//   GUID 01234567-89ab-cdef-0123-456789abcdef    guid
//   null                               any, with eq and ne only
// Image and binary columns cannot be filtered.
//
// What is bound: integers and booleans (1, 0) as integers; everything else as text. Dates as
// "YYYY-MM-DD"; date-times (and a date against a date-time column) as "YYYY-MM-DD hh:mm:ss[.f]" on
// SQLite, which compares the text it keeps in that form, and "YYYY-MM-DDThh:mm:ss[.f]" on SQL Server,
// which reads that form the same whatever the session's date format. Decimals as written, which SQL
// Server receives through CAST(? AS DECIMAL(38, 19)). startswith and contains bind a LIKE pattern whose
// %, _, [ and \ are escaped with \.
//
// A comparison follows SQL's rules for null: a row whose column is null matches no comparison with a
// value, whatever the operator, and neither does its negation; `eq null` and `ne null` test for null.
// Text comparisons do not regard case on either backend, as the lists' other filters.
#pragma once

#include "db/connection.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace db {

// The longest filter text, in bytes.
inline constexpr std::size_t kMaxFilterBytes = 2000;
// The deepest nesting of parentheses and `not`.
inline constexpr int kMaxFilterDepth = 32;
// The most comparisons and values a filter holds, each value of an `in` list counted.
inline constexpr int kMaxFilterTerms = 100;

// A column a filter may name: its name as the database reports it, and its type kind.
struct FilterColumn {
    std::string name;
    TypeKind kind = TypeKind::unknown;
};

// A filter the client wrote wrongly. The message says what is wrong and where, in plain English
// (`unknown column "Foo" at character 1`, `expected a value after "eq" at character 12`); of the filter's
// own text it quotes names, keywords and punctuation (a name cut at 64 bytes), and no text value.
struct FilterError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One value to bind, in the order of the "?" markers: an integer (bound with bind_int) or a text.
struct FilterValue {
    bool is_integer = false;
    std::int64_t integer = 0;
    std::string text;

    bool operator==(const FilterValue&) const = default;
};

// A parsed filter, its columns resolved and its values checked against their kinds; render_filter turns
// it into SQL.
class Filter {
private:
    friend class FilterParser;
    friend std::string render_filter(const Filter& filter, Dialect dialect, std::vector<FilterValue>& values);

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

    enum class NodeKind { all_of, any_of, negation, comparison, in_list, starts_with, contains };

    // One node of the condition's tree; children are indices into nodes_.
    struct Node {
        NodeKind kind = NodeKind::comparison;
        std::vector<std::size_t> children; // all_of, any_of: two or more; negation: one
        std::size_t column = 0;            // index into columns_
        Op op = Op::eq;
        std::vector<Literal> values; // comparison: one; in_list: one or more; starts_with, contains: one
    };

    std::vector<FilterColumn> columns_; // the columns the filter names, each once
    std::vector<Node> nodes_;
    std::size_t root_ = 0;
};

// Parses `text` against the columns a filter may name. Throws FilterError for anything it cannot accept:
// bad syntax, an unknown column, a value that does not suit its column, binary columns, the bounds above,
// text that is not UTF-8.
Filter parse_filter(std::string_view text, const std::vector<FilterColumn>& columns);

// The condition as SQL for the dialect, parenthesised as a whole so that it can be joined with other
// conditions by AND, with "?" markers; appends the values to bind to `values`, in the markers' order.
std::string render_filter(const Filter& filter, Dialect dialect, std::vector<FilterValue>& values);

// Binds the values to the statement's parameters first_index, first_index + 1, ...; returns the index
// after the last one bound.
int bind_filter_values(Statement& statement, int first_index, const std::vector<FilterValue>& values);

} // namespace db
