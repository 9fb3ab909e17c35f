// The SQL Server backend's own contract, through the real FreeTDS driver and the scripted TDS server:
// what the login carries, how statements and parameters go out, and how results and failures come back.
#include "db/odbc_connection.h"
#include "tds/tds_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace testing_tds;

// The strings are taken by value so that they can be moved into the target. The driver path and
// both timeouts keep their defaults, and a test that needs others changes the returned target
// before opening it.
db::odbc::Target target_for(const tds::Server& server, std::string user = kDbUser,
                            std::string password = kDbPassword, std::string database = kDatabase) {
    db::odbc::Target target;
    target.server = loopback(server.port());
    target.default_port = "1433";
    target.user = std::move(user);
    target.password = std::move(password);
    target.database = std::move(database);
    return target;
}

// A server with the default account and a connection to it.
struct Connected {
    // The order of these two members matters. The server is built first, because target_for needs
    // its port, and destroyed last, so the connection can still close against a living server.
    tds::Server server{{kDbUser, kDbPassword, kDatabase}};
    std::unique_ptr<db::Connection> connection = db::odbc::open(target_for(server));
};

// Each case starts a server that knows exactly that account, then compares what arrived in the
// login with what was put in the target.
TEST(OdbcDriver, LoginCarriesTheSettingsVerbatim) {
    struct Case {
        const char* user;
        const char* password;
        const char* database;
    };
    // In an ODBC connection string a semicolon separates attributes and braces enclose a value, so
    // these cases put such characters, and leading or trailing blanks, inside real values. The
    // last password mixes characters of two, three and four UTF-8 bytes; the four-byte one needs a
    // surrogate pair in the UTF-16 that a TDS login carries.
    const Case cases[] = {
        {"sa", "", "VALDORIM"},
        {"zorvel_app", "p;w=1 x", "ERP [2024]; Filial"},
        {"app}user", "a}b", "{VALDORIM"},
        {"usu\xC3\xA1rio", " blanks ", "S\xC3\xA3o Paulo"},
        {"sa", "\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80}", "VALDORIM"},
    };
    for (const auto& c : cases) {
        tds::Server server({c.user, c.password, c.database});
        // The returned connection is a temporary that is gone at the end of this statement; the
        // server's record of the login outlives it.
        EXPECT_NO_THROW(db::odbc::open(target_for(server, c.user, c.password, c.database))) << c.password;
        const auto logins = server.logins();
        ASSERT_EQ(logins.size(), 1u) << c.password;
        EXPECT_EQ(logins[0].user, c.user);
        EXPECT_EQ(logins[0].password, c.password);
        EXPECT_EQ(logins[0].database, c.database);
        EXPECT_EQ(logins[0].app, "WinZorvelAPI");
        EXPECT_EQ(logins[0].tds_version, 0x74000004u);
    }
}

// A closing brace followed by a semicolon would end a braced value early:
// PWD={x};DATABASE={master} reads as two attributes. The server's account is password "x" on
// database "master", so a password split that way would log in and the missing exception would
// fail the test. A lone brace, as in "a}b" above, is still accepted.
TEST(OdbcDriver, ValueThatCouldAddAttributesIsRefusedBeforeConnecting) {
    tds::Server server({kDbUser, "x", "master"});
    EXPECT_THROW(db::odbc::open(target_for(server, kDbUser, "x};DATABASE={master")), db::Error);
    EXPECT_THROW(db::odbc::open(target_for(server, kDbUser, "x", "y};PWD={x")), db::Error);
    EXPECT_EQ(server.connections(), 0);
}

// The message must keep the server's own sentence but drop the bracketed component prefix that
// ODBC drivers put before it. FAIL records the failure and returns instead of throwing, so the
// catch block cannot hide an accepted login.
TEST(OdbcDriver, FailedLoginMessageHasTheServersWordsAndNoPassword) {
    tds::Server server({kDbUser, kDbPassword, kDatabase});
    try {
        db::odbc::open(target_for(server, kDbUser, "Segredo-123"));
        FAIL() << "login accepted";
    } catch (const db::Error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Login failed for user 'zorvel_app'."), std::string::npos) << message;
        EXPECT_EQ(message.find("Segredo-123"), std::string::npos) << message;
        EXPECT_EQ(message.find("[FreeTDS]"), std::string::npos) << message;
    }
}

// The server is running and would accept this account, so zero connections shows that the failure
// came from loading the driver and not from the network.
TEST(OdbcDriver, MissingDriverIsNamed) {
    tds::Server server({kDbUser, kDbPassword, kDatabase});
    auto target = target_for(server);
    target.driver = "/nonexistent/odbc/libtdsodbc.so";
    try {
        db::odbc::open(target);
        FAIL() << "connected without a driver";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/odbc/libtdsodbc.so"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("tdsodbc"), std::string::npos) << e.what();
    }
    EXPECT_EQ(server.connections(), 0);
}

// With a timeout of 1 second, the lower bound of 900 ms shows that open really waited for the
// silent server, and the upper bound of 2500 ms leaves room for a slow machine.
TEST(OdbcDriver, LoginTimeoutBoundsASilentServer) {
    tds::Server server({kDbUser, kDbPassword, kDatabase}, tds::Mode::Silent);
    auto target = target_for(server);
    target.login_timeout_seconds = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(db::odbc::open(target), db::Error);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::milliseconds(2500));
}

TEST(OdbcDriver, QueryTimeoutCancelsAStatementTheServerSitsOn) {
    tds::Server server({kDbUser, kDbPassword, kDatabase});
    auto target = target_for(server);
    target.query_timeout_seconds = 1;
    const auto connection = db::odbc::open(target);
    server.answer("WAITFOR", tds::Stall{});
    server.answer("SELECT", tds::Rows{{{"n", tds::int_()}}, {{"1"}}});
    const auto start = std::chrono::steady_clock::now();
    // The statement is a temporary, so it is already destroyed when the exception reaches the
    // macro, and nothing of it is pending when the connection is used again below.
    EXPECT_THROW(connection->prepare("WAITFOR DELAY '01:00:00'")->step(), db::Error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    // The driver cancelled the statement, and the connection goes on working.
    const auto messages = server.messages();
    // ATTENTION is the TDS signal that cancels a running request while keeping the session, which
    // is why the SELECT after it can succeed on the same connection.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "ATTENTION"), messages.end());
    EXPECT_TRUE(connection->prepare("SELECT 1")->step());
}

TEST(OdbcDriver, StatementsGoAsOneDirectExecution) {
    Connected db;
    db.server.answer("SELECT", tds::Rows{{{"n", tds::int_()}}, {{"1"}}});
    db.server.answer("DELETE", tds::Count{3});
    {
        // The inner block reads the list to its end and destroys the statement before the next one
        // is prepared on the same connection.
        auto list = db.connection->prepare("SELECT n FROM t WHERE a = ? AND b = ?");
        list->bind_text(1, "");
        list->bind_text(2, std::string(5000, 'x'));
        EXPECT_TRUE(list->step());
        EXPECT_FALSE(list->step());
    }
    auto remove = db.connection->prepare("DELETE FROM t WHERE k = ?");
    // Five billion is above the int maximum of 2147483647, so the parameter has to travel as
    // bigint.
    remove->bind_int(1, 5'000'000'000);
    EXPECT_EQ(remove->execute(), 3);
    auto plain = db.connection->prepare("SELECT 1");
    EXPECT_TRUE(plain->step());

    // No prepared handles: a statement with parameters is one sp_executesql call, one without is a batch.
    const std::vector<std::string> expected = {"PRELOGIN VERSION ENCRYPTION=0 INSTOPT THREADID MARS",
                                               "LOGIN7", "RPC sp_executesql", "RPC sp_executesql",
                                               "SQL_BATCH"};
    // The messages include the handshake, five in all, while the requests below hold just the
    // three statements.
    EXPECT_EQ(db.server.messages(), expected);
    const auto requests = db.server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].text, "SELECT n FROM t WHERE a = @P1 AND b = @P2");
    ASSERT_EQ(requests[0].params.size(), 2u);
    // Empty text stays empty text, not NULL; text beyond 4000 characters goes as nvarchar(max).
    EXPECT_EQ(requests[0].params[0].value, "");
    EXPECT_EQ(requests[0].params[1].type, "nvarchar(max)");
    EXPECT_EQ(requests[0].params[1].value, std::string(5000, 'x'));
    ASSERT_EQ(requests[1].params.size(), 1u);
    EXPECT_EQ(requests[1].params[0].type, "bigint");
    EXPECT_EQ(requests[1].params[0].value, "5000000000");
}

TEST(OdbcDriver, TextParametersKeepEveryCharacter) {
    Connected db;
    db.server.answer("SELECT", tds::Rows{{{"n", tds::int_()}}, {}});
    // The apostrophe, brackets and LIKE wildcards mean something in T-SQL text, and the other
    // characters take several UTF-8 bytes. Sent as a parameter, the string must arrive with
    // nothing doubled, escaped or replaced.
    const std::string text = "D'\xC3\x81VILA \xE2\x82\xAC \xF0\x9F\x98\x80 \"x\" [y] %_";
    auto statement = db.connection->prepare("SELECT n FROM t WHERE a = ?");
    statement->bind_text(1, text);
    EXPECT_FALSE(statement->step());
    // Metadata is there also without rows.
    ASSERT_EQ(statement->column_count(), 1);
    EXPECT_EQ(statement->column(0).name, "n");
    EXPECT_EQ(statement->column(0).kind, db::TypeKind::integer);
    EXPECT_EQ(db.server.requests().at(0).params.at(0).value, text);
}

TEST(OdbcDriver, RebindingRunsTheStatementAgain) {
    Connected db;
    db.server.answer("SELECT", tds::Rows{{{"n", tds::int_()}}, {{"1"}, {"2"}}});
    auto statement = db.connection->prepare("SELECT n FROM t WHERE a = ?");
    statement->bind_text(1, "first");
    EXPECT_TRUE(statement->step()); // one row read, one left unread
    // Binding after a step abandons the unread row, and the next step sends the statement again
    // with the new value. The integer read is therefore 1, the first row of a new result; carrying
    // on with the old result would give 2.
    statement->bind_text(1, "second");
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->integer(0), 1);
    const auto requests = db.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].params.at(0).value, "first");
    EXPECT_EQ(requests[1].params.at(0).value, "second");
}

TEST(OdbcDriver, DeleteThatMatchesNothingCountsZero) {
    Connected db;
    db.server.answer("DELETE", tds::Count{0});
    auto statement = db.connection->prepare("DELETE FROM t WHERE k = ?");
    statement->bind_int(1, 7);
    // No match is an ordinary result of 0, not an exception.
    EXPECT_EQ(statement->execute(), 0);
}

TEST(OdbcDriver, ServerErrorIsTheServersMessage) {
    Connected db;
    db.server.answer("DELETE",
                     tds::Failure{547, "The DELETE statement conflicted with the REFERENCE constraint."});
    auto statement = db.connection->prepare("DELETE FROM t WHERE k = ?");
    statement->bind_int(1, 7);
    try {
        statement->execute();
        FAIL() << "no failure";
    } catch (const db::Error& e) {
        // The whole text is compared, so a driver prefix, SQLSTATE or error number added to it
        // would fail here.
        EXPECT_STREQ(e.what(), "The DELETE statement conflicted with the REFERENCE constraint.");
    }
    // The connection stays usable after a refused statement.
    db.server.answer("SELECT", tds::Rows{{{"n", tds::int_()}}, {{"1"}}});
    EXPECT_TRUE(db.connection->prepare("SELECT 1")->step());
}

TEST(OdbcDriver, EmptyStatementIsRefusedWithoutAsking) {
    Connected db;
    // The exception comes from prepare itself, before there is a statement to step.
    EXPECT_THROW(db.connection->prepare(""), db::Error);
    EXPECT_TRUE(db.server.requests().empty());
}

TEST(OdbcDriver, StatementOutlivingItsClosedConnection) {
    Connected db;
    db.server.answer("SELECT", tds::Rows{{{"n", tds::int_()}}, {{"1"}, {"2"}}});
    auto statement = db.connection->prepare("SELECT n");
    ASSERT_TRUE(statement->step());
    // Closing ends the connection for its callers: it reports itself closed and prepares nothing
    // more. The session underneath stays up while the statement holds it, so the second row can
    // still be read.
    db.connection->close();
    EXPECT_FALSE(db.connection->is_open());
    EXPECT_THROW(db.connection->prepare("SELECT n"), db::Error);
    // The statement still reads its rows; the session ends with the last of its users.
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->integer(0), 2);
    EXPECT_EQ(db.server.closed_connections(), 0);
    statement.reset();
    // The server notices the end of the session in its own time, so the test waits for it before
    // reading the count.
    db.server.wait_for_closed(1);
    EXPECT_EQ(db.server.closed_connections(), 1);
}

} // namespace
