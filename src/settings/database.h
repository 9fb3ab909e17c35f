// The database the settings file describes: which backend, where, and the login.
//
// Every call looks at the file, so an edit (or a file put back after removal) applies to the next
// connection without a restart. The parsed keys are reused while the file's identity, size and
// modification time are unchanged (and its modification is old enough to be told from a newer one), so a
// call costs one stat. Thread safe. Opening the database is the data layer's job; this only reads the keys.
#pragma once

#include "settings/error.h"

#include <filesystem>
#include <string>

namespace settings {

// Values of the keys Driver, Server, DataBase, UserSQL and PasswordSQL, with their defaults.
struct Database {
    std::string driver;   // "MSSQL" (SQL Server, also when the key is absent) or "SQLite"
    std::string server;   // key Server, default "(local)"
    std::string port;     // "1433", fixed: SQL Server's port unless Server names another
    std::string database; // key DataBase, default "VALDORIM"; for SQLite the file, already made absolute
                          // against the settings file's folder
    std::string user;     // key UserSQL, default "sa"
    std::string password; // key PasswordSQL, default empty; never printed
    // Keys ReadOnlyLists and MultiSubnetFailover, "Yes" or "No" (also "True"/"False", "1"/"0", any case),
    // default No; for SQL Server only. ReadOnlyLists: the lists' connections log in as read-only work, which
    // an availability group's listener sends to a readable secondary (deletes keep read-write ones).
    // MultiSubnetFailover: asked of Microsoft's drivers, which then try all of a listener's addresses at
    // once.
    bool read_only_lists = false;
    bool multi_subnet_failover = false;
};

inline constexpr const char* kDriverSqlServer = "MSSQL";
inline constexpr const char* kDriverSqlite = "SQLite";

// Reads the database keys. Throws settings::Error with "Arquivi INI não encontrado: <full path>" when the
// file does not exist, or "Erro ao configurar o banco: <reason>" when it cannot be read, names an
// unknown Driver, or gives ReadOnlyLists or MultiSubnetFailover a value that is neither yes nor no.
Database read_database(const std::filesystem::path& settings_file);

} // namespace settings
