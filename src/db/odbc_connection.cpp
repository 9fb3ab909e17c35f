// The ODBC connection and its opening: the environment and connection handles set up, the driver chosen
// and checked, the login made with its timeout; and open_sqlserver, the backend's entry for db::open.
// Statements: odbc_statement.h; handles and failures: odbc_handles.h.
#include "db/odbc_connection.h"
#include "db/odbc_browser.h"
#include "db/odbc_handles.h"
#include "db/odbc_statement.h"
#include "db/odbc_wide_text.h"
#include "db/sqlserver.h"
#include "db/statement_state.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace db::odbc {
namespace {

// Holds one share of the session; each statement made by prepare() is handed another. Closing
// therefore drops only this share, and the link ends when the last statement holding the session
// is gone. An empty session_ is the sole mark of a closed connection, so every method that looks
// at it must allow for null.
class OdbcConnection final : public Connection {
public:
    OdbcConnection(std::shared_ptr<Session> session, int query_timeout_seconds)
        : session_(std::move(session)), query_timeout_seconds_(query_timeout_seconds) {}

    Dialect dialect() const override { return Dialect::sql_server; }

    std::unique_ptr<Statement> prepare(std::string_view sql) override {
        check_preparable(session_ != nullptr, sql);
        return new_statement(session_, sql, query_timeout_seconds_);
    }

    bool is_open() const override { return session_ != nullptr; }
    // The flag is set by the statements when one of their failures turns out to be a lost link.
    // After close() the answer is false, as there is no session left to ask.
    bool link_lost() const override { return session_ && session_->link_lost; }
    void close() override { session_.reset(); }

private:
    std::shared_ptr<Session> session_;
    int query_timeout_seconds_;
};

// Where the failure happened, for the message: server and login, never the password.
std::string describe(const Target& target) {
    // Ends in ": " because the driver's message, or the Browser failure's text, is appended
    // directly.
    return "cannot connect to SQL Server \"" + target.server + "\" (database \"" + target.database +
           "\", login \"" + target.user + "\"): ";
}

// The names of the drivers the driver manager knows.
std::vector<std::string> installed_drivers(SQLHENV env) {
    std::vector<std::string> names;
    Wide name(256);
    // The attributes are not wanted, so two units are enough: cutting them short yields
    // SQL_SUCCESS_WITH_INFO, which the test below accepts.
    SQLWCHAR attributes[2];
    SQLSMALLINT name_length = 0;
    SQLSMALLINT attributes_length = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        const SQLRETURN rc = SQLDriversW(env, direction, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                         &name_length, attributes, 2, &attributes_length);
        // SQL_NO_DATA ends the list here, and so does a real failure: the names read so far are
        // returned, possibly none.
        if (!SQL_SUCCEEDED(rc)) break;
        // The reported length is that of the full name even when it was cut. A name of 300 units
        // would report 300 while the buffer holds 255 and a terminator, hence the cap.
        names.push_back(from_wide(
            name.data(), std::min<std::size_t>(static_cast<std::size_t>(name_length), name.size() - 1)));
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

// A named instance whose port no Browser gives fails here, within the login's time and naming the instance
// (see odbc_browser.h); the driver then asks the Browser itself, which answers at once.
void check_instance_answers(const Target& target) {
    const ServerAddress address = resolve_server(target.server, target.default_port);
    if (address.instance.empty()) return;
    const auto answer =
        ask_browser(address.host, address.instance, std::chrono::seconds(target.login_timeout_seconds));
    // Only silence stops the opening; with any other outcome the login goes ahead and the driver
    // reports what it finds.
    if (answer.outcome != Browsed::silent) return;
    constexpr std::string_view state = "08001";
    // This failure does not pass through fail(), so it has to be noted here before the throw.
    failure_registry().note_odbc_error(state);
    throw Error(describe(target) + "the SQL Server Browser service at " + address.host + " (UDP " +
                    std::to_string(kBrowserPort) + ") did not answer for the instance \"" + address.instance +
                    "\": no instance of that name runs there, or the Browser service is stopped or blocked",
                std::string(state), 0, ErrorKind::link_lost);
}

} // namespace

std::unique_ptr<Connection> open(const Target& requested) {
    // The session exists before anything that can throw, so a failure at any later step frees the
    // handles allocated so far; `connected` is still false then, and no disconnect is tried.
    auto session = std::make_shared<Session>();
    session->env = EnvHandle::allocate(nullptr);
    // The version must be set before a connection handle is allocated under this environment, or
    // the driver manager refuses the allocation. The number itself travels in the pointer
    // argument.
    check(SQLSetEnvAttr(session->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3),
                        0),
          SQL_HANDLE_ENV, session->env.get());

    Target target = requested;
    if (target.driver.empty()) {
        target.driver = choose_driver(installed_drivers(session->env.get()));
        if (target.driver.empty())
            throw Error("no SQL Server ODBC driver is installed (install Microsoft's \"" +
                        std::string(kWindowsDrivers[0]) + "\")");
    }
    const std::filesystem::path driver(std::u8string(target.driver.begin(), target.driver.end()));
    std::error_code ignored;
    // Only an absolute path is looked up on disk; a registered driver name is left to the driver
    // manager. With the error_code overload a path that cannot be examined counts as missing
    // instead of throwing a filesystem error.
    if (driver.is_absolute() && !std::filesystem::exists(driver, ignored))
        throw Error("the SQL Server ODBC driver is not installed: " + target.driver +
                    " is missing (Debian package tdsodbc)");
    const Wide connection = to_wide(connection_string(target));
    check_instance_answers(target);
    session->dbc = DbcHandle::allocate(session->env.get());
    const auto timeout = static_cast<SQLULEN>(target.login_timeout_seconds);
    // Has to precede the connect call, since the login timeout applies to the login that follows
    // it.
    check(SQLSetConnectAttr(session->dbc.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(timeout),
                            0),
          SQL_HANDLE_DBC, session->dbc.get());

    // SQL_DRIVER_NOPROMPT makes an incomplete connection string fail instead of opening a dialog.
    const SQLRETURN rc = SQLDriverConnectW(
        session->dbc.get(), nullptr, const_cast<SQLWCHAR*>(connection.data()),
        static_cast<SQLSMALLINT>(connection.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    check(rc, SQL_HANDLE_DBC, session->dbc.get(), describe(target));
    // Set only after the check has passed, because ~Session disconnects whenever this is true.
    session->connected = true;
    return std::make_unique<OdbcConnection>(std::move(session), target.query_timeout_seconds);
}

} // namespace db::odbc

namespace db {

std::unique_ptr<Connection> open_sqlserver(const Params& params) {
    return odbc::open(odbc::target_from(params));
}

} // namespace db
