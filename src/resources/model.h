// The generic model: the list and delete of any resource declaration, over a connection it leases for
// the length of one request.
//
// Failures are exceptions: db::Error from the database, which the controller turns into the client's
// texts. A connection whose link a failure lost knows it, and the pool never hands it out again.
// Destruction hands the connection back, on every path.
#pragma once

#include "db/connection.h"
#include "db/pool.h"
#include "db/statements.h"
#include "http/query.h"
#include "resources/resource.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace resources {

// An opened selection: the statement positioned on its first row, unless there is none. The statement
// belongs to the model's connection and is valid while the model lives.
struct ResultSet {
    db::Statement* rows = nullptr;
    bool empty = true;
};

// What the model learns about a connection's tables and keeps with the connection (db::Lease::notes): it
// is as old as the connection at most.
struct ConnectionFacts {
    // Per table, its published columns as a selection list ("[A], [B]"): every column but the withheld.
    std::map<std::string, std::string, std::less<>> published_columns;
    // Per "table.column": whether a range over the column can narrow a comparison by upper case.
    std::map<std::string, bool, std::less<>> text_ordered;
};

class Model {
public:
    Model(const Resource& resource, db::Lease connection);

    // The filtered, bounded selection of the resource: every filter of its table that the query names
    // compares its column by equality or, with a "*" in the value, by pattern; all must hold.
    ResultSet list(const http::QueryDict& query);
    // Deletes the rows whose key column equals `key`; a resource without a key refuses (db::Error).
    void remove(std::int32_t key);

    // Whether `failure`, thrown by list(), found a connection that had served before dead: no row was
    // read yet, so the list may run again on a fresh connection.
    bool lost_pooled_connection(const db::Error& failure) const;

private:
    ResultSet select(const std::vector<db::Condition>& conditions, bool& columns_remembered);
    void narrow_by_range(std::vector<db::Condition>& conditions);
    db::Selection selection(bool& columns_remembered);
    std::string published_columns(db::Dialect dialect, bool& remembered);

    const Resource& resource_;
    db::Lease connection_;
};

} // namespace resources
