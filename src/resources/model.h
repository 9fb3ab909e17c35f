// The generic model: one object per request and resource, owning its own database connection.
//
// Construction opens the connection from the settings file (and fails outward when it cannot);
// destruction closes it. The list and delete operations never throw: a failure comes back as the
// resource's error text in `erro`, with no result set or false.
#pragma once

#include "db/connection.h"
#include "db/statements.h"
#include "http/query.h"
#include "resources/resource.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace resources {

// An opened selection: the statement positioned on its first row, unless there is none.
struct ResultSet {
    std::unique_ptr<db::Statement> rows;
    bool empty = true;
};

class Model {
public:
    // Create: Connect. Throws when the settings are missing or the database cannot be reached.
    Model(const Resource& resource, const std::filesystem::path& settings_file);
    // Destroy: Disconect.
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Listar_<Resource>: the filtered, bounded selection of the resource.
    std::optional<ResultSet> Listar(const http::QueryDict& AQuery, std::string& erro);
    // Excluir_<Resource>: deletes the rows whose key column equals `key`.
    bool Excluir(std::string& erro);

    // The key the delete works on (IdBanco, IdCatEQP, ...).
    std::int32_t key = 0;

private:
    db::Selection selection();
    std::string published_columns(db::Dialect dialect);

    const Resource& resource_;
    std::unique_ptr<db::Connection> FConnection;
};

} // namespace resources
