// The list options a client may add to a list's query, each named with a leading "$" (no column of the
// published tables begins with one, so no filter is ever taken for an option): which rows, which columns,
// in what order, which page, and the count of every row the filters select. A list given none of them is
// answered exactly as without this file. Option names are matched without regard to case ($TOP is $top), and
// an option given twice, in any case, is refused rather than one of them dropped. OData's other system query
// options ($expand, $apply, ...), which a client of OData may send expecting them to act, are refused as
// not supported. A query parameter starting with "$" that is none of these is ignored, as any name that
// is not a filter is.
//
// Names in options are only read here; the model matches them against the columns the resource answers,
// and only the database's own spelling of a matched column ever becomes statement text.
#pragma once

#include "db/query.h"
#include "http/query.h"

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace resources {

// An option the client wrote wrongly: the message names the option and what is wrong with it. Answered
// 400 as plain text, before any statement runs.
struct BadOption : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The most rows $skip passes over.
inline constexpr std::int64_t kMaxSkip = std::numeric_limits<std::int32_t>::max();

struct OrderColumn {
    std::string name; // as the client wrote it
    bool descending = false;
};

struct ListOptions {
    bool given = false;              // any option at all: the list is answered as a page
    std::vector<std::string> select; // $select: the columns answered, in this order (all when empty)
    std::vector<OrderColumn> order;  // $orderby
    std::optional<int> top;          // $top: rows in the page, 1 to db::kMaxRows (kMaxRows when not given)
    std::int64_t skip = 0;           // $skip: rows passed over before the page
    // $skiptoken: the page continues after the row a next page's link named (resources/continuation.h);
    // read by the model, against the list's order.
    std::optional<std::string> skip_token;
    bool count = false; // $count=true: X-Total-Count tells how many rows the filters select
    std::optional<std::string>
        filter; // $filter: a condition the rows must also meet (resources/filter_parser.h)
    // $format=csv (or json): the list's form. Not a page option: alone it changes no row.
    std::optional<bool> csv;
    // The names in $select, $orderby and $filter are the columns' OData property names (json/odata.h),
    // as the feed's clients write them; the columns' own names are taken too.
    bool property_names = false;
};

// OData's system query options that lists do not take: refused, never ignored.
inline constexpr std::string_view kUnsupportedOptions[] = {"$expand", "$apply", "$search", "$compute",
                                                           "$levels"};

// The options of a query: its dictionary, and the query string it was read from (where a repeated name is
// still seen); $top may be at most `max_top`. Throws BadOption.
ListOptions read_options(const http::QueryDict& query, std::string_view query_string = {},
                         std::int64_t max_top = db::kMaxRows);

// Whether an Accept header asks for CSV: it names text/csv with a higher quality than JSON's (named, or
// through application/* or */*); at equal quality, text/csv named before application/json, or JSON given
// only by a range.
bool accepts_csv(std::string_view accept);

// The request target of the page after the one answered: `target` with its $skip parameters (in any case)
// replaced by one for `skip`; every other parameter keeps its bytes and its place.
std::string next_page_target(std::string_view target, std::int64_t skip);
// The same with its $skip and $skiptoken parameters replaced by one $skiptoken for `token`: the page that
// continues after the one answered.
std::string continued_target(std::string_view target, std::string_view token);

// `target` without the parameters named (in any case) `dropped`, then `name`=`value`; every other parameter
// keeps its bytes and its place.
std::string with_page_parameter(std::string_view target, std::initializer_list<std::string_view> dropped,
                                std::string_view name, std::string_view value);

} // namespace resources
