// The generic model: list and delete over any resource declaration; see model.h.
#include "resources/model.h"

#include "db/open.h"
#include "text/upper.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace resources {

Model::Model(const Resource& resource, std::unique_ptr<db::Connection> connection)
    : resource_(resource), connection_(std::move(connection)) {}

Model::~Model() {
    db::close_connection(connection_);
}

ResultSet Model::list(const http::QueryDict& query) {
    std::vector<db::Condition> conditions;
    for (const auto name : resource_.filters) {
        const auto it = query.find(name);
        if (it == query.end()) continue;
        std::string value = text::upper_case(it->second);
        const bool pattern = value.find('*') != std::string::npos;
        conditions.push_back(
            {name, pattern, pattern ? db::stars_to_percent(std::move(value)) : std::move(value)});
    }
    ResultSet result;
    result.rows = connection_->prepare(db::select_statement(connection_->dialect(), selection(), conditions));
    for (std::size_t i = 0; i < conditions.size(); ++i)
        result.rows->bind_text(static_cast<int>(i + 1), conditions[i].value);
    result.empty = !result.rows->step();
    return result;
}

db::Selection Model::selection() {
    const auto dialect = connection_->dialect();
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
    if (!resource_.withheld.empty()) selection.columns = published_columns(dialect);
    return selection;
}

// The table's columns as the database has them now, less the withheld ones. Asking the table (rather
// than listing the columns here) keeps every column the ERP adds, while a withheld column can never
// slip through under another spelling of its name.
std::string Model::published_columns(db::Dialect dialect) {
    auto probe = connection_->prepare(db::columns_statement(dialect, resource_.table));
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
    return list;
}

void Model::remove(std::int32_t key) {
    // A resource without a key has no delete: its statement has no text, which the data layer refuses.
    const auto sql = resource_.key.empty()
                         ? std::string()
                         : db::delete_statement(connection_->dialect(), resource_.table, resource_.key);
    auto statement = connection_->prepare(sql);
    statement->bind_int(1, key);
    statement->execute();
}

} // namespace resources
