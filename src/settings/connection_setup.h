// The database connection's life: settings file -> connection parameters -> open connection -> closed.
//
// Every model object calls Connect when it is created and Disconect when it is destroyed, so each request
// works on a connection of its own. The settings file is read afresh by every Connect: an edit (or a file
// put back after removal) takes effect with the next connection, without a restart.
#pragma once

#include "db/connection.h"

#include <filesystem>
#include <memory>
#include <string>

namespace settings {

// The parameters of one connection, filled by SetupConnection in this order.
struct ConnectionParams {
    std::string DriverID;  // "MSSQL" (SQL Server) or "SQLite", from the key Driver (absent = "MSSQL")
    std::string Server;    // key Server, default "(local)"
    std::string Port;      // "1433", fixed
    std::string Database;  // key DataBase, default "VALDORIM"; for SQLite, the database file
    std::string User_Name; // key UserSQL, default "sa"
    std::string Password;  // key PasswordSQL, default empty; never printed
    std::string Protocol;  // "TCPIP", fixed
};

// Reads the settings file and fills FConn. Returns "Ok"; "Arquivi INI não encontrado: <full path>" when
// the file does not exist (FConn untouched); or "Erro ao configurar o banco: <reason>" when the file
// cannot be read or holds an unknown Driver (parameters set before the failure stay set). Never throws.
std::string SetupConnection(ConnectionParams& FConn, const std::filesystem::path& settings_file) noexcept;

// Opens a new connection as the settings file describes; the caller owns it. A relative SQLite DataBase
// is taken relative to the settings file's folder. Throws db::Error with SetupConnection's text or the
// database's message; nothing stays open after a failure.
std::unique_ptr<db::Connection> Connect(const std::filesystem::path& settings_file);

// Closes the connection if it is open and releases it; does nothing when conn is empty. Never throws:
// it runs while model objects are destroyed, where a failing close has nobody to report to.
void Disconect(std::unique_ptr<db::Connection>& conn) noexcept;

} // namespace settings
