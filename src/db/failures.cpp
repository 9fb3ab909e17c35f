// What the backends' diagnostic codes mean; see connection.h.
#include "db/connection.h"

namespace db {
namespace {

// SQLite's primary result codes (the low byte of an extended code).
constexpr long kSqliteError = 1;
constexpr long kSqliteIoerr = 10;
constexpr long kSqliteCorrupt = 11;
constexpr long kSqliteCantopen = 14;
constexpr long kSqliteConstraint = 19;
constexpr long kSqliteNotadb = 26;

// SQL Server: "Invalid column name '%.*ls'."
constexpr long kSqlserverInvalidColumn = 207;

} // namespace

ErrorKind sqlite_error_kind(long extended_code) {
    switch (extended_code & 0xFF) {
    case kSqliteIoerr:
    case kSqliteCorrupt:
    case kSqliteCantopen:
    case kSqliteNotadb:
        return ErrorKind::link_lost;
    case kSqliteError:
    case kSqliteConstraint:
        return ErrorKind::refused;
    default:
        return ErrorKind::other;
    }
}

ErrorKind odbc_error_kind(std::string_view sqlstate, long native) {
    if (sqlstate.starts_with("08") || sqlstate == "HYT00" || sqlstate == "HYT01") return ErrorKind::link_lost;
    if (native == kSqlserverInvalidColumn) return ErrorKind::unknown_column;
    if (sqlstate.starts_with("23") || sqlstate.starts_with("28") || sqlstate.starts_with("42"))
        return ErrorKind::refused;
    return ErrorKind::other;
}

} // namespace db
