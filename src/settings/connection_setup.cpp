// SetupConnection, Connect and Disconect: the settings keys with their defaults, the choice of backend,
// and the failure texts. The backends themselves live in src/db/.
#include "settings/connection_setup.h"

#include "db/sqlite_connection.h"
#include "db/sqlserver.h"
#include "settings/profile.h"
#include "settings/settings.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>

namespace settings {
namespace {

// Turns a settings file into an open database connection and later releases it. Connect hands an
// empty ConnectionParams to SetupConnection, which checks that the file exists, loads its keys
// through Profile and reports the outcome as text. Connect compares that text with ok_text and
// throws db::Error on any other, so the wording is also the success signal. DriverID then picks
// the backend.
constexpr std::string_view ok_text = "Ok";
constexpr std::string_view file_missing_text = "Arquivi INI não encontrado: ";
constexpr std::string_view setup_failed_text = "Erro ao configurar o banco: ";

constexpr std::string_view driver_sqlserver = "MSSQL";
constexpr std::string_view driver_sqlite = "SQLite";

// u8string gives UTF-8 on every platform, while string() on Windows would use the narrow code
// page. Its char8_t elements are copied into the plain string that messages are built from.
std::string utf8_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Our own key: which database the settings describe. An unknown name is refused rather than guessed.
std::string driver_id(const std::optional<std::string>& driver) {
    // Case is ignored but the constant's own spelling is returned: "sqlite" in the file becomes
    // "SQLite", so Connect can compare DriverID exactly.
    if (!driver || boost::beast::iequals(*driver, driver_sqlserver)) return std::string(driver_sqlserver);
    if (boost::beast::iequals(*driver, driver_sqlite)) return std::string(driver_sqlite);
    throw std::runtime_error("unknown Driver \"" + *driver + "\" (expected MSSQL or SQLite)");
}

std::filesystem::path sqlite_file(const std::string& database, const std::filesystem::path& settings_file) {
    // The char8_t copy makes the path constructor read the bytes as UTF-8 rather than in the
    // platform's narrow encoding.
    std::filesystem::path file(std::u8string(database.begin(), database.end()));
    if (file.is_relative()) file = settings_file.parent_path() / file;
    return file;
}

} // namespace

std::string SetupConnection(ConnectionParams& FConn, const std::filesystem::path& settings_file) noexcept {
    try {
        std::error_code error;
        const auto status = std::filesystem::status(settings_file, error);
        // Tested before error, since a missing file may set error as well and would then get the
        // general failure text.
        if (status.type() == std::filesystem::file_type::not_found) {
            std::error_code ignored;
            const auto full = std::filesystem::absolute(settings_file, ignored);
            return std::string(file_missing_text) + utf8_path(full.empty() ? settings_file : full);
        }
        if (error) throw std::system_error(error, "cannot read " + utf8_path(settings_file));

        const Profile profile = Profile::load(settings_file);
        const auto value = [&](std::string_view key, std::string_view fallback) {
            return profile.get(section_name, key).value_or(std::string(fallback));
        };
        // Runs first among the assignments: an unknown name throws before any field of FConn has
        // changed.
        FConn.DriverID = driver_id(profile.get(section_name, "Driver"));
        FConn.Server = value("Server", "(local)");
        FConn.Port = "1433";
        FConn.Database = value("DataBase", "VALDORIM");
        FConn.User_Name = value("UserSQL", "sa");
        FConn.Password = value("PasswordSQL", "");
        FConn.Protocol = "TCPIP";
        return std::string(ok_text);
    } catch (const std::exception& e) {
        return std::string(setup_failed_text) + e.what();
    } catch (...) {
        return std::string(setup_failed_text) + "unknown failure";
    }
}

std::unique_ptr<db::Connection> Connect(const std::filesystem::path& settings_file) {
    ConnectionParams params;
    if (std::string result = SetupConnection(params, settings_file); result != ok_text)
        throw db::Error(result);
    // SQLite needs only the file; the server and login fields are left unused.
    if (params.DriverID == driver_sqlite) return db::open_sqlite(sqlite_file(params.Database, settings_file));
    return db::open_sqlserver(params);
}

void Disconect(std::unique_ptr<db::Connection>& conn) noexcept {
    if (!conn) return;
    try {
        if (conn->is_open()) conn->close();
    } catch (...) {
        // Releasing the connection below still frees whatever the close left behind.
    }
    // Outside the try, so conn is null afterwards even when close throws, and a second call
    // returns at once.
    conn.reset();
}

} // namespace settings
