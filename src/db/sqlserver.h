// The SQL Server backend's entry point. Connect reaches SQL Server only through this function, so the
// backend plugs in here and nowhere else.
#pragma once

#include "db/connection.h"

#include <memory>

namespace settings {
struct ConnectionParams;
}

namespace db {

// Opens a connection to the server, database and login that the parameters name; throws db::Error with
// the driver's message (never the password) when it cannot.
std::unique_ptr<Connection> open_sqlserver(const settings::ConnectionParams& params);

} // namespace db
