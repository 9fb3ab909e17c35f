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
#include "resources/resource.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace resources {

// Leases a connection for one request (a pooled one, or with db::Reuse::fresh a newly opened one) for work
// that only reads (a list: db::Intent::read_only) or may write (a delete); throws when the database cannot
// be reached.
using ConnectionSource = std::function<db::Lease(db::Reuse, db::Intent)>;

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
