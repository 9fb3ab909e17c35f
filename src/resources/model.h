// The generic model: the list and delete of any resource declaration, over a connection it leases for
// the length of one request.
//
// Failures are exceptions: db::Error from the database, which the controller turns into the client's
// texts. A connection whose link a failure lost knows it, and the pool never hands it out again.
// Destruction hands the connection back, on every path.
#pragma once

#include "db/connection.h"
#include "db/pool.h"
#include "db/query.h"
#include "http/query.h"
#include "resources/options.h"
#include "resources/resource.h"
#include "resources/writes.h"

#include <boost/json/object.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace resources {

// An opened selection: the statement positioned on its first row, unless there is none. The statement
// belongs to the model's connection and is valid while the model lives.
struct ResultSet {
    db::Statement* rows = nullptr;
    bool empty = true;
    // For a page (ListOptions::given): the rows it holds at most (the statement may yield one more, which
    // tells that a next page exists), and with $count the number of rows the filters select.
    std::optional<int> page_rows;
    std::int64_t page_offset = 0; // the rows before the page
    std::optional<std::int64_t> total;
    // For a page whose order tells every row apart and whose row holds every order column: the order, and
    // where each of its columns is in the row, from which the page's last row makes the next page's
    // continuation (resources/continuation.h). Empty otherwise: the next page is then named by $skip.
    std::vector<db::Ordering> order;
    std::vector<int> order_columns;
};

// The columns a list answers, as the database names them: every column of the table (or view) but the
// withheld ones.
struct PublishedColumns {
    std::vector<db::Column> columns;
};

// What the model learns about a connection's tables and keeps with the connection (db::Lease::notes): it
// is as old as the connection at most.
struct ConnectionFacts {
    // Per table, its published columns.
    std::map<std::string, PublishedColumns, std::less<>> published_columns;
    // Per "table.column": whether a range over the column can narrow a comparison by upper case.
    std::map<std::string, bool, std::less<>> text_ordered;
    // Per table, what its writes deal with.
    std::map<std::string, WriteShape, std::less<>> write_shapes;
};

// A row as stored, as a list answers it: its JSON object, its entity tag (a strong validator of its
// values, quoted), its key.
struct StoredRow {
    std::string object;
    std::string tag;
    std::int64_t key = 0;
};

// What an If-Match header asks: nothing (absent), any current row ("*"), or a row whose tag is one of
// the strong tags listed (a weak tag never matches).
struct Precondition {
    bool given = false;
    bool any = false;
    std::vector<std::string> tags;

    bool met_by(std::string_view tag) const;
};
Precondition read_if_match(std::string_view header);

enum class Outcome { done, no_row, stale };
struct WriteResult {
    Outcome outcome = Outcome::done;
    StoredRow row;
};

class Model {
public:
    Model(const Resource& resource, db::Lease connection);

    // The filtered, bounded selection of the resource: every filter of its table that the query names
    // compares its column by equality or, with a "*" in the value, by pattern; all must hold. With list
    // options, the page they ask for. Throws BadOption for an option naming a column the list lacks.
    ResultSet list(const http::QueryDict& query, const ListOptions& options = {});
    // Deletes the rows whose key column equals `key`; a resource without a key refuses (db::Error).
    void remove(std::int32_t key);

    // The writes, each in a transaction of its own: a failure on any path changes nothing. The body is
    // checked against the columns (BadWrite) before any statement of the write runs; a precondition is
    // compared with the row's current tag inside the transaction, the row kept locked until it ends.
    StoredRow insert(const boost::json::object& body);
    WriteResult update(std::int32_t key, const boost::json::object& body, WriteKind kind,
                       const Precondition& precondition);
    std::optional<StoredRow> read(std::int32_t key);
    // A delete on a condition: stale when no row has the key or its tag does not meet it.
    WriteResult remove(std::int32_t key, const Precondition& precondition);

    // Whether `failure`, thrown by list(), found a connection that had served before dead: no row was
    // read yet, so the list may run again on a fresh connection.
    bool lost_pooled_connection(const db::Error& failure) const;

    // The columns the resource's list answers, as the connection knows them (remembered with it).
    const PublishedColumns& columns();

private:
    ResultSet select(const http::QueryDict& query, const ListOptions& options, bool& columns_remembered);
    db::Query list_query(const http::QueryDict& query, const ListOptions& options, bool& columns_remembered);
    void add_filters(db::Conditions& where, const http::QueryDict& query);
    bool text_ordered(std::string_view column);
    void page(db::Query& query, const ListOptions& options, const PublishedColumns& published);
    std::int64_t count(const db::Query& query);
    void continuable(const db::Query& list, db::Statement& rows, ResultSet& result) const;
    const PublishedColumns& published_columns(bool& remembered);
    // The statement of `rendered`, its values bound.
    db::Statement& prepared(const db::Rendered& rendered);
    const WriteShape& write_shape();
    db::Write row_write(const WriteShape& shape, std::optional<std::int32_t> key) const;
    std::optional<StoredRow> read_row(const WriteShape& shape, const db::Write& row, bool for_update);
    StoredRow stored_row(db::Statement& statement, const WriteShape& shape) const;

    const Resource& resource_;
    db::Lease connection_;
};

} // namespace resources
