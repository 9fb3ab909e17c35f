// The generic controller: the four handlers every resource answers with, registered per declaration.
//
// Handlers that touch the database take a connection from the source the service hands them, so this
// module never learns where the database is described. Every failure ends here: the client gets the
// resource's fixed texts, the log gets the real cause.
#pragma once

#include "db/connection.h"
#include "db/pool.h"
#include "http/front.h"
#include "http/router.h"
#include "logging/logging.h"
#include "resources/model.h"
#include "resources/options.h"
#include "resources/resource.h"
#include "json/row_encoder.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace resources {

// Leases a connection for one request (a pooled one, or with db::Reuse::fresh a newly opened one) for work
// that only reads (a list: db::Intent::read_only) or may write (a delete); throws when the database cannot
// be reached.
using ConnectionSource = std::function<db::Lease(db::Reuse, db::Intent)>;

// The running of a resource's list, shared by its REST route and its OData feed (feed.h): the lease of a
// connection, the try on the I/O thread under the handling's deadline, the second try on a fresh
// connection when a pooled one proves dead; and the writing of the rows with the continuation of a full
// page. A connection that cannot be had is answered 500 with the connection text; a list that fails, by
// the error page, its cause logged.
class ListRunner {
public:
    ListRunner(const Resource& resource, ConnectionSource connect, const logging::Logger& log);

    // How the outcome is answered: the rows the list selected, or an option the model refused.
    struct Answer {
        std::function<void(const ResultSet&, http::Response&)> rows;
        std::function<void(const BadOption&, http::Response&)> refused;
    };
    // Lists the rows that `filters` (name=value) and `options` select, and answers them.
    void run(const http::Request& request, const http::QueryDict& filters, const ListOptions& options,
             http::Response& response, http::Handling& handling, const Answer& answer) const;

    // What write_rows wrote: whether rows follow the page, and the continuation after its last row (empty
    // where the order cannot be continued: the next page is then named by $skip).
    struct Written {
        bool more = false;
        std::string token;
    };
    // Appends the result's rows (a page's at most) to `body` in `format`. A stored value without the shape
    // its column type promises is logged and answered with the error page, and nothing is returned.
    std::optional<Written> write_rows(const http::Request& request, const ResultSet& result,
                                      json::Format format, std::string& body, http::Response& response) const;
    // The model over a leased connection, or the 500 connection answer and nothing.
    std::unique_ptr<Model> create_model(const http::Request& request, http::Response& response,
                                        db::Intent work, db::Reuse reuse = db::Reuse::pooled) const;
    // A list that failed: logged with its cause, answered with the error page.
    void fail_list(const db::Error& e, const http::Request& request, http::Response& response) const;

    const Resource& resource() const { return resource_; }

private:
    void run_briefly(const http::QueryDict& filters, const ListOptions& options, http::Response& response,
                     http::Handling& handling, const Answer& answer) const;
    void connect_failed(const http::Request& request, http::Response& response, const std::string& why) const;

    const Resource& resource_;
    ConnectionSource connect_;
    const logging::Logger& log_;
};

// The target of the page after `result`'s: its continuation where write_rows gave one, else its $skip.
std::string next_target(std::string_view target, const ResultSet& result, const ListRunner::Written& written);

// What a route of a resource does.
enum class Operation {
    list,   // the filtered, bounded rows
    insert, // a new row where the resource takes writes; else accepted, does nothing
    update, // the row replaced where the resource takes writes; else accepted, does nothing
    remove, // delete by key
    read,   // one row by key (only where the resource takes writes)
    patch,  // the members given changed (only where the resource takes writes)
};

// One of the routes every resource answers: its method, whether its path ends in the key ("/:id"), what
// it does, and whether it exists only where the resource takes writes.
struct ResourceRoute {
    std::string_view method;
    bool keyed;
    Operation operation;
    bool writes_only = false;
};

// The routes of every resource, in the order register_routes registers them: GET base path (list),
// POST base path (insert), PUT base path + "/:id" (update), DELETE base path + "/:id" (delete by key);
// where writes are on also GET and PATCH base path + "/:id" (read, patch).
std::span<const ResourceRoute> resource_routes();

// The path `route` has for `resource`: "/bancos" or "/bancos/:id".
std::string route_path(const Resource& resource, const ResourceRoute& route);

// Whether a resource can take writes at all: it has a key and is a table (the overview never does).
bool can_write(const Resource& resource);

// Registers the routes of resource_routes() for `resource`; those that only exist where writes are on
// when `writable`. Without it, POST and PUT store nothing and answer as a handler that sets nothing; the
// log says so at warning, at most once a minute per route.
void register_routes(http::Router& router, const Resource& resource, ConnectionSource connect,
                     const logging::Logger& log, bool writable = false);

} // namespace resources
