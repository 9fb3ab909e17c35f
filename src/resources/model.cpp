// The generic model: list and delete over any resource declaration; see model.h.
#include "resources/model.h"

#include "db/statements.h"
#include "db/upper.h"
#include "resources/texts.h"
#include "settings/connection_setup.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>

namespace resources {

Model::Model(const Resource& resource, const std::filesystem::path& settings_file)
    : resource_(resource), FConnection(settings::Connect(settings_file)) {}

Model::~Model() {
    settings::Disconect(FConnection);
}

std::optional<ResultSet> Model::Listar(const http::QueryDict& AQuery, std::string& erro) {
    erro.clear();
    try {
        std::vector<db::Condition> conditions;
        for (const auto name : resource_.filters) {
            const auto it = AQuery.find(name);
            if (it == AQuery.end()) continue;
            std::string value = db::upper_case(it->second);
            const bool pattern = value.find('*') != std::string::npos;
            conditions.push_back(
                {name, pattern, pattern ? db::Troca_asterisco(std::move(value)) : std::move(value)});
        }
        ResultSet result;
        result.rows =
            FConnection->prepare(db::select_statement(FConnection->dialect(), selection(), conditions));
        for (std::size_t i = 0; i < conditions.size(); ++i)
            result.rows->bind_text(static_cast<int>(i + 1), conditions[i].value);
        result.empty = !result.rows->step();
        return result;
    } catch (const std::exception& e) {
        erro = std::string(texts::kListError) + std::string(resource_.name) +
               std::string(texts::kListErrorEnd) + e.what();
        return std::nullopt;
    }
}

db::Selection Model::selection() {
    const auto dialect = FConnection->dialect();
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
    auto probe = FConnection->prepare(db::columns_statement(dialect, resource_.table));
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

bool Model::Excluir(std::string& erro) {
    erro.clear();
    try {
        // A resource without a key has no delete: its statement has no text, which the data layer refuses.
        const auto sql = resource_.key.empty()
                             ? std::string()
                             : db::delete_statement(FConnection->dialect(), resource_.table, resource_.key);
        auto statement = FConnection->prepare(sql);
        statement->bind_int(1, key);
        statement->execute();
        return true;
    } catch (const std::exception& e) {
        erro = std::string(texts::kDeleteError) + std::string(resource_.name) +
               std::string(texts::kDeleteErrorEnd) + e.what();
        return false;
    }
}

} // namespace resources
