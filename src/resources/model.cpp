// The generic model: list and delete over any resource declaration; see model.h.
#include "resources/model.h"

#include "resources/continuation.h"
#include "resources/filter_parser.h"
#include "resources/texts.h"
#include "text/upper.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace resources {

Model::Model(const Resource& resource, db::Lease connection)
    : resource_(resource), connection_(std::move(connection)) {}

ResultSet Model::list(const http::QueryDict& query, const ListOptions& options) {
    bool remembered = false;
    try {
        return select(query, options, remembered);
    } catch (const db::Error& e) {
        // The database refused a selection built on a column list remembered on this connection: the list
        // may name a column the table no longer has. It is asked for again, once.
        if (!remembered || (e.kind != db::ErrorKind::unknown_column && e.kind != db::ErrorKind::refused))
            throw;
        auto& known = connection_.notes<ConnectionFacts>().published_columns;
        if (const auto found = known.find(resource_.table); found != known.end()) known.erase(found);
        return select(query, options, remembered);
    }
}

bool Model::lost_pooled_connection(const db::Error& failure) const {
    return connection_.reused() && failure.kind == db::ErrorKind::link_lost;
}

ResultSet Model::select(const http::QueryDict& query, const ListOptions& options, bool& columns_remembered) {
    const auto list = list_query(query, options, columns_remembered);
    ResultSet result;
    if (list.page) {
        result.page_rows = options.top.value_or(db::kMaxRows);
        result.page_offset = options.skip;
        // Counted first: a statement whose rows are still being read leaves SQL Server's connection busy.
        if (options.count) result.total = count(list);
    }
    const auto rendered = db::render_select(connection_.dialect(), list);
    auto& statement = connection_.statement(rendered.sql);
    result.rows = &statement;
    db::bind(statement, rendered.values);
    try {
        result.empty = !statement.step();
    } catch (const db::Error& e) {
        // SQLite keeps a statement whose table changed under it; it is prepared afresh next time. One
        // stopped by the time limit is unchanged, and stays.
        if (e.kind != db::ErrorKind::timed_out) connection_.forget_statement(rendered.sql);
        throw;
    }
    if (list.page && !result.empty) continuable(list, statement, result);
    return result;
}

// Where each column of a page's order is in its rows, when the order tells rows apart (the key, or the
// overview's row key, is one of its columns) and its values can be carried to the next page.
void Model::continuable(const db::Query& list, db::Statement& rows, ResultSet& result) const {
    const auto key = resource_.key.empty() ? resource_.row_key : resource_.key;
    if (key.empty() || !can_continue(list.order) ||
        std::none_of(list.order.begin(), list.order.end(),
                     [key](const db::Ordering& o) { return boost::beast::iequals(o.column, key); }))
        return;
    std::vector<int> columns;
    for (const auto& o : list.order) {
        int found = -1;
        for (int i = 0; i < rows.column_count() && found < 0; ++i)
            if (rows.column(i).name == o.column) found = i;
        if (found < 0) return; // a column the page does not answer
        columns.push_back(found);
    }
    result.order = list.order;
    result.order_columns = std::move(columns);
}

// The list's query: the resource's table or its own selection, every column but the withheld ones, the
// rows its filters and the options select; a view's rows distinct and newest first.
db::Query Model::list_query(const http::QueryDict& query, const ListOptions& options,
                            bool& columns_remembered) {
    db::Query list;
    list.table = resource_.table;
    list.selection = resource_.view;
    if (resource_.view) {
        list.distinct = db::Distinct::rows;
        list.order.push_back({std::string(resource_.order_desc), true, false});
    }
    add_filters(list.where, query);
    if (!resource_.withheld.empty() || options.given) {
        const auto& published = published_columns(columns_remembered);
        if (!resource_.withheld.empty())
            for (const auto& c : published.columns)
                list.columns.push_back(c.name);
        if (options.given) page(list, options, published);
    }
    return list;
}

// Every filter of the resource that the query names compares its column with the upper-cased value: by
// equality, or with a "*" in the value by pattern. On SQLite, an equality on a text column of a table
// also bounds the column to the values starting with the value's caseless prefix, so that an index on the
// column finds the rows (a code, a number, a tax id) instead of a scan comparing every row by upper case.
// What the column is, is remembered per connection.
void Model::add_filters(db::Conditions& where, const http::QueryDict& query) {
    const bool narrow = db::sql_dialect(connection_.dialect()).narrows_by_range() && !resource_.view;
    for (const auto name : resource_.filters) {
        const auto it = query.find(name);
        if (it == query.end()) continue;
        std::string value = text::upper_case(it->second);
        if (value.find('*') != std::string::npos) {
            where.must_match(name, db::stars_to_percent(std::move(value)));
            continue;
        }
        auto prefix = narrow ? db::caseless_prefix(value) : std::string();
        if (!prefix.empty() && !text_ordered(name)) prefix.clear();
        where.must_equal(name, std::move(value), std::move(prefix));
    }
}

// Whether a range over the table's column can narrow a comparison by upper case, as the connection
// reported it once.
bool Model::text_ordered(std::string_view column) {
    auto& known = connection_.notes<ConnectionFacts>().text_ordered;
    const auto key = std::string(resource_.table) + "." + std::string(column);
    auto found = known.find(key);
    if (found == known.end())
        found =
            known.emplace(key, connection_.connection().text_ordered_column(resource_.table, column)).first;
    return found->second;
}

// A page of the list: the rows that also meet $filter; the columns $select names, in its order; the rows
// in the order $orderby gives (else the resource's own order), ties broken by the column that tells rows
// apart, so that pages neither repeat nor miss a row. A view's rows are made distinct before the page is
// taken. One row more than the page holds is asked for: it tells whether another page follows.
void Model::page(db::Query& list, const ListOptions& options, const PublishedColumns& published) {
    const auto find = [&published](std::string_view name) -> const db::Column* {
        for (const auto& c : published.columns)
            if (boost::beast::iequals(c.name, name)) return &c;
        return nullptr;
    };
    const auto column = [&find](std::string_view option, std::string_view name) -> const db::Column& {
        if (const auto* found = find(name)) return *found;
        throw BadOption(std::string(option) + ": the list has no column \"" + std::string(name) + "\"");
    };
    if (!options.select.empty()) {
        list.columns.clear();
        for (const auto& name : options.select)
            list.columns.push_back(column(texts::kSelectOption, name).name);
    }
    // Distinct rows are those of all the view's columns: fewer columns selected would make fewer rows.
    // With all of them, the distinct selection is ordered and paged as it is, which lets the database walk
    // an index in the view's own order instead of sorting every row.
    if (list.distinct == db::Distinct::rows && !options.select.empty())
        list.distinct = db::Distinct::whole_rows;
    const auto ordering = [](const db::Column& c, bool descending) {
        const bool text = c.kind == db::TypeKind::text || c.kind == db::TypeKind::fixed_text;
        return db::Ordering{c.name, descending, text && !c.kind_per_row,
                            c.kind_per_row ? db::TypeKind::unknown : c.kind};
    };
    const auto own_order = std::move(list.order);
    list.order.clear();
    for (const auto& order : options.order)
        list.order.push_back(ordering(column(texts::kOrderByOption, order.name), order.descending));
    if (options.order.empty() && !own_order.empty())
        if (const auto* own = find(own_order.front().column)) list.order.push_back(ordering(*own, true));
    const auto* key = find(resource_.key.empty() ? resource_.row_key : resource_.key);
    if (key != nullptr && std::none_of(list.order.begin(), list.order.end(),
                                       [key](const db::Ordering& o) { return o.column == key->name; }))
        list.order.push_back(ordering(*key, false));
    list.page = db::Page{options.skip, static_cast<std::int64_t>(options.top.value_or(db::kMaxRows)) + 1};
    // A continuation: the rows after those its values name, in this order, which the key ends.
    if (options.skip_token) {
        if (key == nullptr)
            throw BadOption(std::string(texts::kSkipTokenOption) +
                            ": the token does not continue this list's order");
        list.after = read_continuation(*options.skip_token, list.order);
    }
    if (options.filter) {
        std::vector<db::FilterColumn> columns;
        for (const auto& c : published.columns)
            columns.push_back({c.name, c.kind});
        list.where.all.push_back(parse_filter(*options.filter, columns, list.where));
    }
}

std::int64_t Model::count(const db::Query& list) {
    const auto rendered = db::render_count(connection_.dialect(), list);
    auto& statement = connection_.statement(rendered.sql);
    db::bind(statement, rendered.values);
    statement.step();
    const auto total = statement.integer(0);
    statement.reset(); // its result closed, so that the page's statement can run
    return total;
}

// The columns of the table (or view) as the database has them, less the withheld ones. Asking the table
// (rather than listing the columns here) keeps every column the ERP adds, while a withheld column can never
// slip through under another spelling of its name. The list is remembered on the connection, so it is as old
// as the connection at most; a column removed since makes the selection fail, and list() asks again.
const PublishedColumns& Model::published_columns(bool& remembered) {
    auto& known = connection_.notes<ConnectionFacts>().published_columns;
    if (const auto found = known.find(resource_.table); found != known.end()) {
        remembered = true;
        return found->second;
    }
    remembered = false;
    db::Query source;
    source.table = resource_.table;
    source.selection = resource_.view;
    auto probe = connection_.connection().prepare(db::render_columns(connection_.dialect(), source));
    probe->step();
    PublishedColumns published;
    for (int i = 0; i < probe->column_count(); ++i) {
        const auto& column = probe->column(i);
        const bool withheld =
            std::any_of(resource_.withheld.begin(), resource_.withheld.end(),
                        [&column](std::string_view w) { return boost::beast::iequals(column.name, w); });
        if (!withheld) published.columns.push_back(column);
    }
    if (published.columns.empty()) throw db::Error("the table has no column to list");
    return known.insert_or_assign(std::string(resource_.table), std::move(published)).first->second;
}

void Model::remove(std::int32_t key) {
    // A resource without a key has no delete: its statement has no text, which the data layer refuses.
    const auto rendered = resource_.key.empty()
                              ? db::Rendered{}
                              : db::render_delete(connection_.dialect(), resource_.table, resource_.key, key);
    auto& statement = connection_.statement(rendered.sql);
    db::bind(statement, rendered.values);
    connection_.will_write();
    statement.execute();
}

} // namespace resources
