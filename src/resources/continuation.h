// The continuation of a page: the token of $skiptoken that a page's next link carries, which names the
// place after the page's last row by the values of the list's order columns in that row, the last of them
// the column that tells rows apart. The next page is then the rows after those values (db::Query::after),
// not after a count of rows: a row that exists from the first page to the last is answered exactly once,
// whatever rows are inserted or deleted meanwhile.
//
// A token is opaque to clients and, like every option, outside input: it carries values only (bound as
// parameters, never statement text), and a token is taken only when it fits the list's order (the same
// columns, directions and kinds, one value of the column's kind for each; a digest of the order is part of
// the token), else the list is refused with a BadOption naming $skiptoken.
#pragma once

#include "db/connection.h"
#include "db/query.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace resources {

// The longest token taken: far above any that a row of the published tables makes.
inline constexpr std::size_t kMaxSkipTokenBytes = 6000;

// Whether a row's values of `order` can be carried in a token: every column has a kind whose values bind
// back exactly (not binary, not a kind that differs row by row).
bool can_continue(const std::vector<db::Ordering>& order);

// The token for the row `row` is on: the values of the order's columns, read at `columns` (their indices
// in the row, one per ordering). Empty when a value cannot be carried (a text that is not valid UTF-8, a
// date the token's rules would not take back).
std::string continuation_token(db::Statement& row, const std::vector<db::Ordering>& order,
                               const std::vector<int>& columns);

// The values `token` carries, one per ordering of `order`, in the form db::Query::after takes. Throws
// BadOption naming $skiptoken when the token is not one of ours, or not one for this order.
std::vector<std::optional<db::Binding>> read_continuation(std::string_view token,
                                                          const std::vector<db::Ordering>& order);

} // namespace resources
