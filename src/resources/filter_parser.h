// A client's row filter, as the `$filter` query option writes it (the part of that language listed below),
// parsed against the columns it may name into a tree of db::Conditions, which db::render_select writes as
// SQL for either dialect.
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
// A comparison follows SQL's rules for null: a row whose column is null matches no comparison with a
// value, whatever the operator, and neither does its negation; `eq null` and `ne null` test for null.
// Text comparisons do not regard case on either backend, as the lists' other filters.
#pragma once

#include "db/query.h"
#include "resources/options.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace resources {

// The longest filter text, in bytes.
inline constexpr std::size_t kMaxFilterBytes = 2000;
// The deepest nesting of parentheses and `not`.
inline constexpr int kMaxFilterDepth = 32;
// The most comparisons and values a filter holds, each value of an `in` list counted.
inline constexpr int kMaxFilterTerms = 100;

// Parses `text` against the columns a filter may name, its columns resolved and its values checked against
// their kinds, into the tree of `into`; returns the index of the filter's root node (which the caller adds
// to the conditions a row must meet). Throws BadOption for anything it cannot accept: bad syntax, an
// unknown column, a value that does not suit its column, binary columns, the bounds above, text that is
// not UTF-8. The message names the option and says what is wrong and where, in plain English
// (`$filter: unknown column "Foo" at character 1`, `$filter: expected a value after "eq" at character 12`);
// of the filter's own text it quotes names, keywords and punctuation (a name cut at 64 bytes), and no text
// value.
std::size_t parse_filter(std::string_view text, const std::vector<db::FilterColumn>& columns,
                         db::Conditions& into);

} // namespace resources
