// The generic model: the list and delete of any resource declaration, over a connection it owns for the
// length of one request.
//
// Failures are exceptions: db::Error from the database, which the controller turns into the client's
// texts. Destruction hands the connection back (closes it), on every path.
#pragma once

#include "db/connection.h"
#include "db/statements.h"
#include "http/query.h"
#include "resources/resource.h"

#include <cstdint>
#include <memory>
#include <string>

namespace resources {

// An opened selection: the statement positioned on its first row, unless there is none.
struct ResultSet {
    std::unique_ptr<db::Statement> rows;
    bool empty = true;
};

class Model {
public:
    Model(const Resource& resource, std::unique_ptr<db::Connection> connection);
    ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // The filtered, bounded selection of the resource: every filter of its table that the query names
    // compares its column by equality or, with a "*" in the value, by pattern; all must hold.
    ResultSet list(const http::QueryDict& query);
    // Deletes the rows whose key column equals `key`; a resource without a key refuses (db::Error).
    void remove(std::int32_t key);

private:
    db::Selection selection();
    std::string published_columns(db::Dialect dialect);

    const Resource& resource_;
    std::unique_ptr<db::Connection> connection_;
};

} // namespace resources
