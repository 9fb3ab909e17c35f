// What the backends' diagnostic codes mean; see connection.h.
#include "db/connection.h"

namespace db {
namespace {

// SQLite's primary result codes (the low byte of an extended code).
constexpr long sqlite_error = 1;
constexpr long sqlite_ioerr = 10;
constexpr long sqlite_corrupt = 11;
constexpr long sqlite_cantopen = 14;
constexpr long sqlite_constraint = 19;
constexpr long sqlite_notadb = 26;

// SQL Server: "Invalid column name '%.*ls'."
constexpr long sqlserver_invalid_column = 207;

} // namespace

ErrorKind sqlite_error_kind(long extended_code) {
    switch (extended_code & 0xFF) {
    case sqlite_ioerr:
    case sqlite_corrupt:
    case sqlite_cantopen:
    case sqlite_notadb:
        return ErrorKind::link_lost;
    case sqlite_error:
    case sqlite_constraint:
        return ErrorKind::refused;
    default:
        return ErrorKind::other;
    }
}

ErrorKind odbc_error_kind(std::string_view sqlstate, long native) {
    if (sqlstate.starts_with("08") || sqlstate == "HYT00" || sqlstate == "HYT01") return ErrorKind::link_lost;
    if (native == sqlserver_invalid_column) return ErrorKind::unknown_column;
    if (sqlstate.starts_with("23") || sqlstate.starts_with("28") || sqlstate.starts_with("42"))
        return ErrorKind::refused;
    return ErrorKind::other;
}

} // namespace db
