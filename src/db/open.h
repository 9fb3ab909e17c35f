// Opening a database: the one entry that chooses the backend and hands back an open connection.
//
// Callers describe the database with Params (from wherever they read it: the service takes them from its
// settings file) and never name a backend themselves.
#pragma once

#include "db/connection.h"
#include "platform/file_stamp.h"

#include <memory>
#include <optional>
#include <string>

namespace db {

// What the work on a connection is: it may change the database, or it only reads. A SQL Server connection
// can say so in its login (ApplicationIntent=ReadOnly), and an availability group's listener then sends it
// to a readable secondary.
enum class Intent { read_write, read_only };

struct Params {
    Dialect dialect = Dialect::sql_server; // which backend: the dialect it speaks
    std::string server;                    // SQL Server: host, "host\instance" or "host,port"
    std::string default_port;           // SQL Server: used when server names neither a port nor an instance
    std::string database;               // SQL Server: database name; SQLite: the database file (UTF-8 path)
    std::string user;                   // SQL Server login
    std::string password;               // never printed, never part of a message
    Intent intent = Intent::read_write; // SQL Server: read_only logs in with ApplicationIntent=ReadOnly
    bool multi_subnet_failover = false; // SQL Server: MultiSubnetFailover=Yes for Microsoft's drivers

    // Equal parameters open the same database as the same login: connections for one serve the other.
    bool operator==(const Params&) const = default;
};

// Opens a new connection; the caller owns it. Throws db::Error with the database's (or driver's) message,
// which never holds the password; nothing stays open after a failure.
std::unique_ptr<Connection> open(const Params& params);

// What the pool asks of the backend about where a database is kept.
//
// Whether the database runs inside the process (SQLite): its statements run on the process's own cores.
bool runs_in_process(const Params& params) noexcept;

// The state of the database's storage, taken now, where the backend has storage the process can look at:
// for SQLite, which file is at the path (device and inode, or volume and file index), its size and its
// time. A connection keeps the file it opened even when another is put at its path (a restored copy moved
// over it) or the file is deleted, and SQLite may keep pages it read while a copy was being written over
// the file: the pool compares this with what it last saw to tell when its connections no longer read the
// database. Empty for SQL Server, whose restores and failovers break the link instead, and for a file that
// cannot be found.
class StorageState {
public:
    explicit StorageState(const platform::FileStamp& file) : file_(file) {}
    // The same storage (the same file at the path), whatever was written to it since.
    bool same_storage(const StorageState& other) const { return file_.same_file(other.file_); }
    // The same storage, unchanged since.
    bool same_state(const StorageState& other) const { return file_.same_state(other.file_); }

private:
    platform::FileStamp file_;
};
std::optional<StorageState> storage_state(const Params& params) noexcept;

// Closes the connection if it is open and releases it; does nothing when conn is empty. Never throws: it
// runs while owners are destroyed, where a failing close has nobody to report to.
void close_connection(std::unique_ptr<Connection>& conn) noexcept;

} // namespace db
