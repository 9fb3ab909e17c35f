// Stand-in for the SQL Server backend in builds that do not have it yet: every attempt fails with a
// clear message, so a settings file asking for SQL Server cannot be mistaken for a working one. The
// ODBC backend replaces this file by defining open_sqlserver itself.
#include "db/sqlserver.h"

namespace db {

std::unique_ptr<Connection> open_sqlserver(const settings::ConnectionParams&) {
    throw Error("SQL Server backend not available in this build");
}

} // namespace db
