// Where the SQL Server backend connects to, and how: the Target a connection opens, the forms of the
// Server setting, the values of the connection string, and the choice of the driver. All of it is decided
// before the driver is called, so each rule can be tested without one.
//
// The Server setting is read the way SQL Server's own clients on Windows read it:
//   "host"            the default instance on the fixed port (1433)
//   "host,port"       another port; the explicit port wins over an instance name
//   "host\INSTANCE"   a named instance, whose port the driver asks SQL Browser for (UDP 1434)
//   "(local)", "." or an empty name stand for this machine (127.0.0.1), alone or before "\INSTANCE" or
//   ",port"; FreeTDS does not know these names itself. A leading "tcp:" is accepted and dropped.
//
// Values go into the connection string so that no value can add an attribute, and no message built here
// ever contains the password.
#pragma once

#include "db/open.h"

#include <string>
#include <string_view>
#include <vector>

namespace db::odbc {

// An unreachable or silent server fails a login after this many seconds.
inline constexpr int kLoginTimeoutSeconds = 3;
// A statement that the server does not finish in this time is cancelled and fails.
inline constexpr int kQueryTimeoutSeconds = 30;

// The driver a connection uses unless told otherwise. On Linux the FreeTDS library, named by its file so
// that nothing depends on odbcinst.ini; on Windows empty, meaning the best installed driver of
// kWindowsDrivers, looked up when a connection opens. Set by the build (ZORVEL_ODBC_DRIVER).
extern const std::string_view kDriver;

// The SQL Server drivers of Windows machines, best first: Microsoft's current drivers, the older native
// client, the "SQL Server" driver that every Windows has, and FreeTDS where someone installed it.
inline constexpr std::string_view kWindowsDrivers[] = {"ODBC Driver 18 for SQL Server",
                                                       "ODBC Driver 17 for SQL Server",
                                                       "ODBC Driver 13 for SQL Server",
                                                       "SQL Server Native Client 11.0",
                                                       "SQL Server",
                                                       "FreeTDS"};

// The first of kWindowsDrivers that `installed` names (without regard to case); empty when none.
std::string choose_driver(const std::vector<std::string>& installed);

// FreeTDS (by its name or its library's file) takes the port apart and its own protocol options;
// Microsoft's drivers take "host,port" and know nothing of those options.
bool is_freetds(std::string_view driver);

struct Target {
    std::string driver{kDriver};
    std::string server;       // the Server setting, as written
    std::string default_port; // used when the server names neither a port nor an instance
    std::string database;     // empty: the login's default database
    std::string user;
    std::string password;
    bool read_only_intent = false;      // ApplicationIntent=ReadOnly
    bool multi_subnet_failover = false; // MultiSubnetFailover=Yes, for Microsoft's drivers only
    int login_timeout_seconds = kLoginTimeoutSeconds;
    int query_timeout_seconds = kQueryTimeoutSeconds;
};

Target target_from(const Params& params);

struct ServerAddress {
    std::string host;     // name or address; this machine's names already mapped to 127.0.0.1
    std::string instance; // empty for the default instance
    std::string port;     // empty when the instance's port is to be looked up
};

// Throws db::Error for a port that is not a number from 1 to 65535.
ServerAddress resolve_server(std::string_view server, std::string_view default_port);

// A value as written in the connection string, in the one form that every driver reads back verbatim and
// that cannot end the attribute early, whatever the value holds:
//   - without "}": in braces, "{p;w}" (";" and "=" are plain characters inside braces);
//   - with "}" but without ";", without a leading "{" and without blanks at its ends: bare, "a}b", which
//     runs to the next ";" for every parser;
//   - anything else is refused with db::Error. The ODBC rule for it, braces with "}" doubled, is not read
//     back by FreeTDS 1.3 (Debian 12), which keeps "}}" and ends the value at the first "};", so that a
//     value holding "};" would add attributes of its own.
std::string attribute_value(std::string_view value);

// DRIVER, SERVER, PORT, DATABASE, UID, PWD and the fixed protocol options, in the form the target's
// driver reads; then ApplicationIntent=ReadOnly for a read-only target (FreeTDS and Microsoft's drivers
// take it), and MultiSubnetFailover=Yes when asked for and the driver is Microsoft's (FreeTDS has no such
// attribute: it connects to all of a name's addresses at once without being asked). Throws db::Error for a
// value that attribute_value refuses, naming the setting but not its value.
std::string connection_string(const Target& target);

} // namespace db::odbc
