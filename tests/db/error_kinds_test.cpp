// What the backends' diagnostic codes mean to the rest of the service: a lost link (the connection is
// never used again), a refusal, an unknown column, or anything else.
#include "db/connection.h"

#include <gtest/gtest.h>

namespace {

using db::ErrorKind;

TEST(ErrorKinds, OdbcCodes) {
    const struct {
        const char* state;
        long native;
        ErrorKind kind;
    } cases[] = {
        {"08S01", 0, ErrorKind::link_lost}, // communication link failure
        {"08001", 0, ErrorKind::link_lost}, // cannot connect
        {"HYT00", 0, ErrorKind::link_lost}, // timeout expired
        {"HYT01", 0, ErrorKind::link_lost}, // connection timeout expired
        {"42S22", 207, ErrorKind::unknown_column},
        {"42S02", 208, ErrorKind::refused},   // invalid object name
        {"23000", 547, ErrorKind::refused},   // a foreign key
        {"28000", 18456, ErrorKind::refused}, // login failed
        {"42000", 229, ErrorKind::refused},   // permission denied
        {"HY000", 0, ErrorKind::other},
        {"", 0, ErrorKind::other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::odbc_error_kind(c.state, c.native), c.kind) << c.state << " " << c.native;
}

TEST(ErrorKinds, SqliteCodes) {
    const struct {
        long code;
        ErrorKind kind;
    } cases[] = {
        {1, ErrorKind::refused},     // SQLITE_ERROR: no such table or column, syntax
        {19, ErrorKind::refused},    // SQLITE_CONSTRAINT
        {787, ErrorKind::refused},   // SQLITE_CONSTRAINT_FOREIGNKEY
        {10, ErrorKind::link_lost},  // SQLITE_IOERR
        {266, ErrorKind::link_lost}, // SQLITE_IOERR_READ
        {11, ErrorKind::link_lost},  // SQLITE_CORRUPT
        {14, ErrorKind::link_lost},  // SQLITE_CANTOPEN
        {26, ErrorKind::link_lost},  // SQLITE_NOTADB
        {5, ErrorKind::other},       // SQLITE_BUSY
        {8, ErrorKind::other},       // SQLITE_READONLY
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::sqlite_error_kind(c.code), c.kind) << c.code;
}

} // namespace
