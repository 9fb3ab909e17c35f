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
    insert, // accepted, does nothing
    update, // accepted, does nothing
    remove  // delete by key
};

// One of the routes every resource answers: its method, whether its path ends in the key ("/:id"), and
// what it does.
struct ResourceRoute {
    std::string_view method;
    bool keyed;
    Operation operation;
};

// The routes of every resource, in the order register_routes registers them: GET base path (list),
// POST base path (insert), PUT base path + "/:id" (update), DELETE base path + "/:id" (delete by key).
std::span<const ResourceRoute> resource_routes();

// The path `route` has for `resource`: "/bancos" or "/bancos/:id".
std::string route_path(const Resource& resource, const ResourceRoute& route);

// Registers the routes of resource_routes() for `resource`.
void register_routes(http::Router& router, const Resource& resource, ConnectionSource connect,
                     const logging::Logger& log);

} // namespace resources
