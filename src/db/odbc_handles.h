// The ODBC backend's handles, and the one way a failure reported through them becomes a db::Error.
//
// Handles are move-only owners: an environment and a connection handle live in one Session, shared by the
// connection object and its statements, so that a statement still open when the connection is closed is
// freed before the session disconnects. Every failure goes through fail(), which reads the handle's
// diagnostic records and throws them as one db::Error with the SQLSTATE and the server's error number.
//
// Messages: the driver prefixes every record with its components ("[FreeTDS][SQL Server]",
// "[Microsoft][ODBC Driver 17 for SQL Server][SQL Server]"). They are removed, so that what a client reads
// after "Erro ao excluir X:" is the server's own sentence, the same whichever driver delivered it.
#pragma once

#include "db/connection.h"
#include "db/odbc_api.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace db::odbc {

// One diagnostic record as the driver reports it.
struct DiagRecord {
    std::string state; // SQLSTATE, five characters
    long native = 0;   // the server's error number
    std::string text;
};

// The message of a failure: the texts of the records without the driver's "[...]" prefixes, joined by a
// blank, duplicates left out. Warnings and informational records (SQLSTATE class 01, such as "The
// statement has been terminated.") only count when nothing else was reported.
std::string diagnostic_message(const std::vector<DiagRecord>& records);

// The record whose SQLSTATE and number describe the failure: the first that is not a warning, else the
// first; null when there is none.
const DiagRecord* main_record(const std::vector<DiagRecord>& records);

// Throws the diagnostic records of `handle` (of ODBC handle type `type`) as one db::Error: `context`
// followed by their message, with the SQLSTATE and number of their main record.
[[noreturn]] void fail(SQLSMALLINT type, SQLHANDLE handle, std::string_view context = {});

// fail() unless `rc` reports success, with or without information.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, std::string_view context = {});

template <SQLSMALLINT Type> class Handle {
public:
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    ~Handle() { reset(); }

    SQLHANDLE get() const noexcept { return handle_; }
    void reset() noexcept {
        if (handle_ != nullptr) SQLFreeHandle(Type, handle_);
        handle_ = nullptr;
    }

    // A new handle under `parent` (none for an environment); throws db::Error when it cannot be had.
    static Handle allocate(SQLHANDLE parent);

private:
    SQLHANDLE handle_ = nullptr;
};

using EnvHandle = Handle<SQL_HANDLE_ENV>;
using DbcHandle = Handle<SQL_HANDLE_DBC>;
using StmtHandle = Handle<SQL_HANDLE_STMT>;

// The environment and the connection handle; disconnects before the handles are freed.
struct Session {
    EnvHandle env;
    DbcHandle dbc;
    bool connected = false;
    bool link_lost = false; // a failure lost the link: the connection is not to be used again

    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() {
        if (connected) SQLDisconnect(dbc.get());
    }
};

} // namespace db::odbc
