// Stand-in for the embedded SQLite backend in builds made without SQLite's source (a Windows build whose
// amalgamation was not fetched; see cmake/windows.cmake). A settings file asking for SQLite then fails to
// connect with a message that says why, instead of looking like a broken database file.
#include "db/sqlite_connection.h"

namespace db {

std::unique_ptr<Connection> open_sqlite(const std::filesystem::path&) {
    throw Error("this build of WinZorvelAPI has no SQLite support (Driver=SQLite); use Driver=MSSQL");
}

TypeKind kind_from_declared_type(std::string_view) {
    return TypeKind::unknown;
}

} // namespace db
