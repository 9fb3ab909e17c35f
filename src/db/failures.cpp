// How failures are told apart across the two backends; see connection.h.
#include "db/connection.h"

namespace db {
namespace {

// SQLite's primary result codes (the low byte of the extended code an SQLite failure carries).
constexpr long sqlite_error = 1;
constexpr long sqlite_ioerr = 10;
constexpr long sqlite_corrupt = 11;
constexpr long sqlite_cantopen = 14;
constexpr long sqlite_notadb = 26;

// SQL Server: "Invalid column name '%.*ls'."
constexpr long sqlserver_invalid_column = 207;

} // namespace

bool is_link_failure(Dialect dialect, const Error& failure) {
    if (failure.link_lost) return true;
    if (dialect == Dialect::SQLite) {
        const long primary = failure.native & 0xFF;
        return primary == sqlite_ioerr || primary == sqlite_corrupt || primary == sqlite_cantopen ||
               primary == sqlite_notadb;
    }
    const std::string& state = failure.sqlstate;
    return state.starts_with("08") || state == "HYT00" || state == "HYT01";
}

bool is_unknown_column(Dialect dialect, const Error& failure) {
    if (dialect == Dialect::SQLite)
        return (failure.native & 0xFF) == sqlite_error &&
               std::string_view(failure.what()).starts_with("no such column");
    return failure.native == sqlserver_invalid_column;
}

} // namespace db
