// Opening a database: the one entry that chooses the backend and hands back an open connection.
//
// Callers describe the database with Params (from wherever they read it: the service takes them from its
// settings file) and never name a backend themselves.
#pragma once

#include "db/connection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace db {

enum class Backend { SqlServer, SQLite };

struct Params {
    Backend backend = Backend::SqlServer;
    std::string server;       // SQL Server: host, "host\instance" or "host,port"
    std::string default_port; // SQL Server: used when server names neither a port nor an instance
    std::string database;     // SQL Server: database name; SQLite: the database file (UTF-8 path)
    std::string user;         // SQL Server login
    std::string password;     // never printed, never part of a message

    // Equal parameters open the same database as the same login: connections for one serve the other.
    bool operator==(const Params&) const = default;
};

// Opens a new connection; the caller owns it. Throws db::Error with the database's (or driver's) message,
// which never holds the password; nothing stays open after a failure.
std::unique_ptr<Connection> open(const Params& params);

// Which file the parameters name on disk now, for a database that is a file (SQLite): its device and
// inode (volume and file index on Windows). A connection keeps the file it was opened on even when another
// file is put at its path (a restored copy moved over it) or the file is deleted, so a connection is
// only used while this is still what it was when the connection was opened. Empty for SQL Server, whose
// restores and failovers break the link instead, and for a file that cannot be found.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> database_file(const Params& params) noexcept;

// Closes the connection if it is open and releases it; does nothing when conn is empty. Never throws: it
// runs while owners are destroyed, where a failing close has nobody to report to.
void close_connection(std::unique_ptr<Connection>& conn) noexcept;

} // namespace db
