// A scripted TDS server for the tests of the SQL Server backend: it lets the real FreeTDS ODBC driver log
// in and run statements on a loopback port, with no SQL Server anywhere.
//
// It speaks what the driver sends, as captured from the driver itself: PRELOGIN (answered without
// encryption), LOGIN7 (user, password and database checked against one account), SQL batches, RPC calls
// of sp_executesql, and ATTENTION (a cancel). It is not a SQL engine: a script maps statement patterns to
// answers (a result set, a row count, an error, or a connection dropped in the middle of a result), and
// every login and statement it receives is recorded, with its parameters, for the test to inspect.
//
// Modes for the failures of a server: refusing every login (error 18456), or accepting the TCP
// connection and never answering.
#pragma once

#include "tds/tds_types.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tds {

// A result set: COLMETADATA, the rows, and DONE with their count.
struct Rows {
    std::vector<Column> columns;
    std::vector<Row> rows;
    bool null_bitmap = true; // rows holding a NULL go as NBCROW; false sends every row as ROW
};

// DONE with a row count, as a DELETE answers.
struct Count {
    std::int64_t rows = 0;
};

// An ERROR token (followed by "The statement has been terminated.", as the server sends).
struct Failure {
    int number = 50000;
    std::string message;
    int state = 1;
    int severity = 16;
};

// The metadata and the rows of `partial`, then the connection closes without the end of the result.
struct Drop {
    Rows partial;
};

// No answer at all: the statement hangs until the client cancels it (ATTENTION), which is answered.
struct Stall {};

using Answer = std::variant<Rows, Count, Failure, Drop, Stall>;

struct Param {
    std::string name; // "@P1"
    std::string type; // "nvarchar(4000)", "int"
    Cell value;       // UTF-8 text, decimal digits; nullopt for NULL
};

struct Request {
    std::string kind;         // "batch", or the procedure an RPC calls ("sp_executesql")
    std::string text;         // the statement
    std::string declarations; // sp_executesql's parameter list: "@P1 nvarchar(4000),@P2 int"
    std::vector<Param> params;
};

struct Login {
    std::uint32_t tds_version = 0; // 0x74000004 for TDS 7.4
    std::uint32_t packet_size = 0;
    std::string host, user, password, app, server, library, language, database;
    bool read_only_intent = false; // TypeFlags' fReadOnlyIntent bit: ApplicationIntent=ReadOnly
};

// The decoding of the client's messages, as the server uses it, callable without a socket. Each reads
// one whole message payload and throws ProtocolError when the message cannot be read.
std::string prelogin_summary(std::string_view payload); // the "PRELOGIN ..." line of messages()
Login parse_login(std::string_view payload);
// A SQL batch (type 0x01) or an RPC call (type 0x03); any other type is a ProtocolError.
Request parse_request(std::uint8_t type, std::string_view payload);

enum class Mode { Normal, RefuseLogin, Silent };

struct Account {
    std::string user;
    std::string password;
    std::string database;
};

class Server {
public:
    explicit Server(Account account, Mode mode = Mode::Normal);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    unsigned short port() const;

    // The first rule whose pattern occurs in a statement's text answers it. A statement that no rule
    // matches fails with error 50000 naming it, so a test sees what it forgot to script.
    void answer(std::string pattern, Answer answer);

    std::vector<Request> requests() const;
    std::vector<Login> logins() const;
    // What arrived, one line per message: "PRELOGIN VERSION ENCRYPTION ...", "LOGIN7", "RPC sp_executesql",
    // "SQL_BATCH", "ATTENTION".
    std::vector<std::string> messages() const;
    // Connections accepted so far, and how many of them have ended.
    int connections() const;
    int closed_connections() const;
    // Waits until at least `count` connections have ended (the server saw them go); false when they have
    // not within `limit`.
    bool wait_for_closed(int count, std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
    // Closes every connection the server holds, as a restarted server or a killed session does; the
    // clients learn of it when they next use theirs.
    void drop_connections();
    // Answers a login with the read-only intent as an availability group's listener with read-only routing
    // does: accepted, with the routing ENVCHANGE (type 20) naming 127.0.0.1 and `port`, to which the client
    // is to go. Other logins are served here.
    void route_read_only(unsigned short port);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The machine-wide lock of UDP port 1434, the SQL Server Browser's. FreeTDS asks that port and no other, so
// a test that answers there, or that needs nobody to answer there, holds this lock for as long: tests of
// every checkout on the machine take it, and so never hear each other's Browser. Waits for the lock
// (flock on /tmp/zorvel-1434.lock, the file the scripts take with flock(1) too).
class BrowserPortLock {
public:
    BrowserPortLock();
    ~BrowserPortLock();
    BrowserPortLock(const BrowserPortLock&) = delete;
    BrowserPortLock& operator=(const BrowserPortLock&) = delete;

private:
    int fd_ = -1;
};

// A scripted SQL Server Browser on UDP 127.0.0.1:1434, under the BrowserPortLock. It answers the request for
// one instance (CLNT_UCAST_INST: 0x04, the name, a NUL) when it knows the name (in any case) with the
// instance's TCP port (SVR_RESP: "ServerName;...;InstanceName;...;IsClustered;No;Version;...;tcp;PORT;;"),
// and keeps silent for any other name or request, as the Browser service does. Throws when the port is
// taken by a process that does not take the lock (a real Browser on this machine).
class Browser {
public:
    Browser();
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    void add_instance(std::string name, unsigned short port);
    // What arrived, one line per datagram: "CLNT_UCAST_INST <name as sent>", or "OTHER <first byte>".
    std::vector<std::string> requests() const;

private:
    class Impl;
    BrowserPortLock lock_;
    std::unique_ptr<Impl> impl_;
};

} // namespace tds
