// The generic model: list and delete over any resource declaration; see model.h.
#include "resources/model.h"

#include "resources/texts.h"
#include "text/upper.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace resources {

Model::Model(const Resource& resource, db::Lease connection)
    : resource_(resource), connection_(std::move(connection)) {}

ResultSet Model::list(const http::QueryDict& query, const ListOptions& options) {
    std::vector<db::Condition> conditions;
    for (const auto name : resource_.filters) {
        const auto it = query.find(name);
        if (it == query.end()) continue;
        std::string value = text::upper_case(it->second);
        const bool pattern = value.find('*') != std::string::npos;
        conditions.push_back(
            {name, pattern, pattern ? db::stars_to_percent(std::move(value)) : std::move(value), {}});
    }
    narrow_by_range(conditions);
    bool remembered = false;
    try {
        return select(conditions, options, remembered);
    } catch (const db::Error& e) {
        // The database refused a selection built on a column list remembered on this connection: the list
        // may name a column the table no longer has. It is asked for again, once.
        if (!remembered || (e.kind != db::ErrorKind::unknown_column && e.kind != db::ErrorKind::refused))
            throw;
        auto& known = connection_.notes<ConnectionFacts>().published_columns;
        if (const auto found = known.find(resource_.table); found != known.end()) known.erase(found);
        return select(conditions, options, remembered);
    }
}

bool Model::lost_pooled_connection(const db::Error& failure) const {
    return connection_.reused() && failure.kind == db::ErrorKind::link_lost;
}

ResultSet Model::select(const std::vector<db::Condition>& conditions, const ListOptions& options,
                        bool& columns_remembered) {
    auto selection = this->selection(columns_remembered);
    ResultSet result;
    std::vector<db::FilterValue> filter_values;
    if (options.given) {
        filter_values = select_page(selection, options, columns_remembered);
        result.page_rows = options.top.value_or(db::kMaxRows);
        result.page_offset = options.skip;
        // Counted first: a statement whose rows are still being read leaves SQL Server's connection busy.
        if (options.count) result.total = count(selection, conditions, filter_values);
    }
    const auto sql = db::select_statement(connection_.dialect(), selection, conditions);
    auto& statement = connection_.statement(sql);
    result.rows = &statement;
    const int bound = db::bind_filter_values(statement, db::bind_conditions(statement, conditions) + 1,
                                             filter_values) - 1;
    // One row more than the page holds tells whether another page follows.
    if (result.page_rows)
        db::bind_page(statement, connection_.dialect(), bound, options.skip, *result.page_rows + 1);
    try {
        result.empty = !statement.step();
    } catch (const db::Overtime&) {
        throw; // stopped, not changed: the statement stays
    } catch (const db::Error&) {
        // SQLite keeps a statement whose table changed under it; it is prepared afresh next time.
        connection_.forget_statement(sql);
        throw;
    }
    return result;
}

// On SQLite, an equality on a text column of a table also bounds the column to the values starting with
// the value's caseless prefix, so that an index on the column finds the rows (a code, a number, a tax id)
// instead of a scan comparing every row by upper case. What the column is, is remembered per connection.
void Model::narrow_by_range(std::vector<db::Condition>& conditions) {
    if (connection_.dialect() != db::Dialect::sqlite || resource_.view) return;
    for (auto& condition : conditions) {
        if (condition.pattern) continue;
        auto prefix = db::caseless_prefix(condition.value);
        if (prefix.empty()) continue;
        auto& known = connection_.notes<ConnectionFacts>().text_ordered;
        const auto column = std::string(resource_.table) + "." + std::string(condition.column);
        auto found = known.find(column);
        if (found == known.end())
            found = known
                        .emplace(column, connection_.connection().text_ordered_column(resource_.table,
                                                                                      condition.column))
                        .first;
        if (found->second) condition.range_prefix = std::move(prefix);
    }
}

db::Selection Model::selection(bool& columns_remembered) {
    const auto dialect = connection_.dialect();
    db::Selection selection;
    const auto name = db::quote_identifier(dialect, resource_.table);
    if (resource_.view) {
        // Appended piece by piece: GCC 12 misreports `"(" + std::string&&` (-Wrestrict).
        selection.from.append("(").append(resource_.view(dialect)).append(") AS ").append(name);
        selection.distinct = true;
        selection.order_desc = resource_.order_desc;
    } else {
        selection.from = name;
    }
    if (!resource_.withheld.empty()) selection.columns = published_columns(columns_remembered).list;
    return selection;
}

// A page of the selection: the rows that also meet $filter; the columns $select names, in its order; the
// rows in the order $orderby gives (else the resource's own order), ties broken by the column that tells
// rows apart, so that pages neither repeat nor miss a row. A view's rows are made distinct before the page
// is taken. Returns the values the filter binds.
std::vector<db::FilterValue> Model::select_page(db::Selection& selection, const ListOptions& options,
                                                bool& columns_remembered) {
    const auto dialect = connection_.dialect();
    const auto& published = published_columns(columns_remembered);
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
        std::string list;
        for (const auto& name : options.select) {
            if (!list.empty()) list += ", ";
            list += db::quote_identifier(dialect, column(texts::kSelectOption, name).name);
        }
        selection.columns = std::move(list);
    }
    // Distinct rows are those of all the view's columns: fewer columns selected would make fewer rows.
    // With all of them, the distinct selection is ordered and paged as it is, which lets the database walk
    // an index in the view's own order instead of sorting every row.
    if (selection.distinct && !options.select.empty()) {
        selection.from = "(SELECT DISTINCT * FROM " + selection.from + ") AS " +
                         db::quote_identifier(dialect, resource_.table);
        selection.distinct = false;
    }
    const auto ordering = [](const db::Column& c, bool descending) {
        const bool text = c.kind == db::TypeKind::text || c.kind == db::TypeKind::fixed_text;
        return db::Ordering{c.name, descending, text && !c.kind_per_row};
    };
    for (const auto& order : options.order)
        selection.page_order.push_back(ordering(column(texts::kOrderByOption, order.name), order.descending));
    if (options.order.empty() && !selection.order_desc.empty())
        if (const auto* own = find(selection.order_desc)) selection.page_order.push_back(ordering(*own, true));
    const auto* key = find(resource_.key.empty() ? resource_.row_key : resource_.key);
    if (key != nullptr && std::none_of(selection.page_order.begin(), selection.page_order.end(),
                                       [key](const db::Ordering& o) { return o.column == key->name; }))
        selection.page_order.push_back(ordering(*key, false));
    selection.order_desc.clear();
    selection.paged = true;
    std::vector<db::FilterValue> values;
    if (options.filter) {
        std::vector<db::FilterColumn> columns;
        for (const auto& c : published.columns) columns.push_back({c.name, c.kind});
        try {
            selection.condition = db::render_filter(db::parse_filter(*options.filter, columns), dialect, values);
        } catch (const db::FilterError& e) {
            throw BadOption(std::string(texts::kFilterOption) + ": " + e.what());
        }
    }
    return values;
}

std::int64_t Model::count(const db::Selection& selection, const std::vector<db::Condition>& conditions,
                          const std::vector<db::FilterValue>& filter_values) {
    auto& statement = connection_.statement(db::count_statement(connection_.dialect(), selection, conditions));
    db::bind_filter_values(statement, db::bind_conditions(statement, conditions) + 1, filter_values);
    statement.step();
    const auto total = statement.integer(0);
    statement.reset(); // its result closed, so that the page's statement can run
    return total;
}

// The columns of the table (or view) as the database has them, less the withheld ones. Asking the table (rather than
// listing the columns here) keeps every column the ERP adds, while a withheld column can never slip
// through under another spelling of its name. The list is remembered on the connection, so it is as old
// as the connection at most; a column removed since makes the selection fail, and list() asks again.
const PublishedColumns& Model::published_columns(bool& remembered) {
    auto& known = connection_.notes<ConnectionFacts>().published_columns;
    if (const auto found = known.find(resource_.table); found != known.end()) {
        remembered = true;
        return found->second;
    }
    remembered = false;
    const auto dialect = connection_.dialect();
    std::string source = db::quote_identifier(dialect, resource_.table);
    if (resource_.view) source = std::string("(").append(resource_.view(dialect)).append(") AS ").append(source);
    auto probe = connection_.connection().prepare(db::source_columns_statement(dialect, source));
    probe->step();
    PublishedColumns published;
    for (int i = 0; i < probe->column_count(); ++i) {
        const auto& column = probe->column(i);
        const bool withheld =
            std::any_of(resource_.withheld.begin(), resource_.withheld.end(),
                        [&column](std::string_view w) { return boost::beast::iequals(column.name, w); });
        if (withheld) continue;
        if (!published.list.empty()) published.list += ", ";
        published.list += db::quote_identifier(dialect, column.name);
        published.columns.push_back(column);
    }
    if (published.columns.empty()) throw db::Error("the table has no column to list");
    return known.insert_or_assign(std::string(resource_.table), std::move(published)).first->second;
}

void Model::remove(std::int32_t key) {
    // A resource without a key has no delete: its statement has no text, which the data layer refuses.
    const auto sql = resource_.key.empty()
                         ? std::string()
                         : db::delete_statement(connection_.dialect(), resource_.table, resource_.key);
    auto& statement = connection_.statement(sql);
    statement.bind_int(1, key);
    connection_.will_write();
    statement.execute();
}

} // namespace resources
