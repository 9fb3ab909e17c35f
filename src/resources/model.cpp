// The generic model: list and delete over any resource declaration; see model.h.
#include "resources/model.h"

#include "text/upper.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace resources {

Model::Model(const Resource& resource, db::Lease connection)
    : resource_(resource), connection_(std::move(connection)) {}

ResultSet Model::list(const http::QueryDict& query) {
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
        return select(conditions, remembered);
    } catch (const db::Error& e) {
        // The database refused a selection built on a column list remembered on this connection: the list
        // may name a column the table no longer has. It is asked for again, once.
        if (!remembered || (e.kind != db::ErrorKind::unknown_column && e.kind != db::ErrorKind::refused))
            throw;
        auto& known = connection_.notes<ConnectionFacts>().published_columns;
        if (const auto found = known.find(resource_.table); found != known.end()) known.erase(found);
        return select(conditions, remembered);
    }
}

bool Model::lost_pooled_connection(const db::Error& failure) const {
    return connection_.reused() && failure.kind == db::ErrorKind::link_lost;
}

ResultSet Model::select(const std::vector<db::Condition>& conditions, bool& columns_remembered) {
    const auto sql = db::select_statement(connection_.dialect(), selection(columns_remembered), conditions);
    ResultSet result;
    auto& statement = connection_.statement(sql);
    result.rows = &statement;
    db::bind_conditions(statement, conditions);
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
    if (!resource_.withheld.empty()) selection.columns = published_columns(dialect, columns_remembered);
    return selection;
}

// The table's columns as the database has them, less the withheld ones. Asking the table (rather than
// listing the columns here) keeps every column the ERP adds, while a withheld column can never slip
// through under another spelling of its name. The list is remembered on the connection, so it is as old
// as the connection at most; a column removed since makes the selection fail, and list() asks again.
std::string Model::published_columns(db::Dialect dialect, bool& remembered) {
    auto& known = connection_.notes<ConnectionFacts>().published_columns;
    if (const auto found = known.find(resource_.table); found != known.end()) {
        remembered = true;
        return found->second;
    }
    remembered = false;
    auto probe = connection_.connection().prepare(db::columns_statement(dialect, resource_.table));
    probe->step();
    std::string list;
    for (int i = 0; i < probe->column_count(); ++i) {
        const auto& name = probe->column(i).name;
        const bool withheld =
            std::any_of(resource_.withheld.begin(), resource_.withheld.end(),
                        [&name](std::string_view w) { return boost::beast::iequals(name, w); });
        if (withheld) continue;
        if (!list.empty()) list += ", ";
        list += db::quote_identifier(dialect, name);
    }
    if (list.empty()) throw db::Error("the table has no column to list");
    known.insert_or_assign(std::string(resource_.table), list);
    return list;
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
