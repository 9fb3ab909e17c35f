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

namespace resources {

// Leases a connection for one request (a pooled one, or with db::Reuse::fresh a newly opened one); throws
// when the database cannot be reached.
using ConnectionSource = std::function<db::Lease(db::Reuse)>;

// Registers, in this order: GET base path (list), POST base path (insert: does nothing),
// PUT base path + "/:id" (update: does nothing), DELETE base path + "/:id" (delete by key).
void register_routes(http::Router& router, const Resource& resource, ConnectionSource connect,
                     const logging::Logger& log);

} // namespace resources
