// The SQL Server backend's entry point, used by db::open.
#pragma once

#include "db/connection.h"
#include "db/open.h"

#include <memory>

namespace db {

// Opens a connection to the server, database and login that the parameters name; throws db::Error with
// the driver's message (never the password) when it cannot.
std::unique_ptr<Connection> open_sqlserver(const Params& params);

} // namespace db
