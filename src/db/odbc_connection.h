// The SQL Server backend of the data layer: ODBC, through the FreeTDS driver on Linux and the system's
// driver manager on Windows.
//
// open_sqlserver (db/sqlserver.h) turns the settings' connection parameters into a Target (odbc_target.h)
// and opens it here. The backend's other parts each have a file of their own: the handles and the errors
// made of the driver's diagnostics (odbc_handles.h), the statement (odbc_statement.h) and the reading of
// its cells (odbc_cells.h).
#pragma once

#include "db/connection.h"
#include "db/odbc_target.h"

#include <memory>

namespace db::odbc {

// Connects; throws db::Error with the driver's message (and the server and login, never the password).
std::unique_ptr<Connection> open(const Target& target);

} // namespace db::odbc
