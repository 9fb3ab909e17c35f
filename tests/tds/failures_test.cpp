// SQL Server failures as clients see them, through the real FreeTDS driver: a refused login, a server that
// cannot be reached or never answers, a statement the server refuses, and a connection that breaks in the
// middle of a result. The service answers each with its fixed text and keeps serving.
#include "tds/every_type.h"
#include "tds/tds_fixture.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace testing_tds;
using Clock = std::chrono::steady_clock;

constexpr const char* kConnectionFailed = "Erro ao conectar com o Banco de Dados !";

// A list and a delete against a service whose database cannot be used: both answer the connection text.
void expect_connection_failure(RunningService& service) {
    for (const auto& [method, target] : {std::pair{"GET", "/categeqp"}, std::pair{"DELETE", "/categeqp/1"}}) {
        const auto a = service.client().send(request(method, target, auth_header()));
        EXPECT_EQ(a.status, 500) << method;
        EXPECT_EQ(a.body, kConnectionFailed) << method;
    }
}

// A loopback port that nothing listens on: taken from the system, then let go.
unsigned short closed_port() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

TEST(TdsFailures, LoginRefused) {
    tds::Server server({kDbUser, kDbPassword, kDatabase}, tds::Mode::RefuseLogin);
    RunningService service(sqlserver_settings(loopback(server.port())));
    expect_connection_failure(service);
    // The driver did log in, with the settings' login, before it was refused.
    const auto logins = server.logins();
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].user, kDbUser);
    EXPECT_EQ(logins[0].password, kDbPassword);
    EXPECT_EQ(logins[0].database, kDatabase);
    EXPECT_TRUE(server.requests().empty());
}

// A refused login is logged with the server's message and error number, and never with the password.
TEST(TdsFailures, RefusedLoginIsLoggedWithoutThePassword) {
    tds::Server server({kDbUser, kDbPassword, kDatabase});
    RunningService service(sqlserver_settings(loopback(server.port()), kDbUser, "Hunter2-wrong"));
    expect_connection_failure(service);
    const std::string log = service.log().text();
    EXPECT_NE(log.find("error: GET /categeqp: cannot connect to the database: "), std::string::npos) << log;
    EXPECT_NE(log.find("(SQLSTATE 42000, native 18456)"), std::string::npos) << log;
    EXPECT_EQ(log.find("Hunter2"), std::string::npos) << log;
    EXPECT_EQ(log.find(kDbPassword), std::string::npos) << log;
}

TEST(TdsFailures, WrongPasswordOrDatabase) {
    tds::Server server({kDbUser, kDbPassword, kDatabase});
    for (const auto& settings :
         {sqlserver_settings(loopback(server.port()), kDbUser, "wrong"),
          sqlserver_settings(loopback(server.port()), kDbUser, kDbPassword, "OUTRO")}) {
        RunningService service(settings);
        expect_connection_failure(service);
    }
    EXPECT_EQ(server.logins().size(), 4u);
    EXPECT_TRUE(server.requests().empty());
}

TEST(TdsFailures, UnreachableServer) {
    RunningService service(sqlserver_settings(loopback(closed_port())));
    const auto start = Clock::now();
    expect_connection_failure(service);
    // A refused TCP connection fails at once, without waiting for the login timeout.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(TdsFailures, SilentServerFailsWithinTheLoginTimeout) {
    tds::Server server({kDbUser, kDbPassword, kDatabase}, tds::Mode::Silent);
    RunningService service(sqlserver_settings(loopback(server.port())));
    const auto start = Clock::now();
    const auto a = service.client().send(request("GET", "/categeqp", auth_header()));
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.body, kConnectionFailed);
    EXPECT_GE(elapsed, std::chrono::milliseconds(2500)); // it did wait for the server...
    EXPECT_LT(elapsed, std::chrono::milliseconds(5000)); // ...but no longer than the login timeout
    EXPECT_EQ(server.connections(), 1);
}

TEST(TdsFailures, RefusedListAnswersTheErrorPageWithoutTheServersMessage) {
    ServiceWithTds db;
    db.tds().answer("FROM [CategEQP]", tds::Failure{208, "Invalid object name 'CategEQP'."});
    const auto a = db.get("/categeqp?GrupoEQP=x");
    EXPECT_EQ(a.status, 500);
    EXPECT_NE(a.body.find("Error 500: Internal Server Error"), std::string::npos) << a.body;
    EXPECT_EQ(a.body.find("Invalid object name"), std::string::npos) << a.body;
}

TEST(TdsFailures, ConnectionDroppedInTheMiddleOfAResult) {
    ServiceWithTds db;
    auto rows = testing_tds::every_type_rows();
    rows.resize(1);
    db.tds().answer("WHERE [GrupoEQP]", tds::Drop{tds::Rows{every_type_columns(), rows}});
    db.tds().answer("FROM [CategEQP]", tds::Rows{every_type_columns(), every_type_rows()});
    const auto a = db.get("/categeqp?GrupoEQP=TIPOS");
    EXPECT_EQ(a.status, 500);
    EXPECT_NE(a.body.find("Error 500: Internal Server Error"), std::string::npos) << a.body;
    // The service goes on serving, with a new connection for the next request.
    const auto next = db.get("/categeqp");
    EXPECT_EQ(next.status, 200);
    EXPECT_EQ(next.body, kEveryTypeJson);
}

TEST(TdsFailures, RefusedStatementKeepsTheConnectionAndStopClosesIt) {
    ServiceWithTds db;
    db.tds().answer("SELECT", tds::Rows{{{"IdCatEQP", tds::int_(), false}}, {{"1"}}});
    db.tds().answer("DELETE", tds::Failure{547, "conflict"});
    EXPECT_EQ(db.get("/categeqp").status, 200);
    EXPECT_EQ(db.del("/categeqp/1").status, 400);
    EXPECT_EQ(db.get("/modelo").status, 200);
    // One pooled connection served all three: a refused statement does not break it.
    EXPECT_EQ(db.tds().connections(), 1);
    EXPECT_EQ(db.tds().closed_connections(), 0);
    db.service().service().stop();
    db.tds().wait_for_closed(1);
    EXPECT_EQ(db.tds().closed_connections(), 1);
}

} // namespace
