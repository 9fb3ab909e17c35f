// Named instances through the real FreeTDS driver: the Server setting "host\INSTANCE" in each of its forms
// reaches the scripted TDS server at the port the scripted SQL Server Browser gives for the instance, and an
// instance no Browser answers for is a connection failure whose log line names it.
//
// FreeTDS asks UDP port 1434 and no other (the port is fixed in its code), so these tests bind that port
// on the loopback address, and hold the machine-wide lock of the port while they run (tds::Browser,
// tds::BrowserPortLock): tests of other checkouts, and the Wine stage, wait for each other.
#include "tds/tds_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

using namespace testing_tds;

const tds::Rows kCategories{{{"IdCatEQP", tds::int_(), false}, {"GrupoEQP", tds::varchar(40)}},
                            {{"1", "IMPRESSORA"}}};
constexpr const char* kCategoriesJson = R"([{"idcateqp":1,"grupoeqp":"IMPRESSORA"}])";

Answer list(RunningService& service) {
    return service.client().send(request("GET", "/categeqp", auth_header()));
}

TEST(TdsNamedInstance, ListsThroughTheBrowserInEveryFormOfTheName) {
    tds::Server tds({kDbUser, kDbPassword, kDatabase});
    tds.answer("FROM [CategEQP]", kCategories);
    tds::Browser browser;
    browser.add_instance("ZORVELTEST", tds.port());
    const char* const forms[] = {"127.0.0.1\\ZORVELTEST", "(local)\\ZORVELTEST", ".\\ZORVELTEST",
                                 "127.0.0.1\\zorveltest"};
    for (const char* server : forms) {
        RunningService service(sqlserver_settings(server));
        const auto a = list(service);
        EXPECT_EQ(a.status, 200) << server << "\n" << service.log().text();
        EXPECT_EQ(a.body, kCategoriesJson) << server;
    }
    // The connection string names the instance and no port: the driver could only learn the port from the
    // Browser, which each login was preceded by (the service's own question, then the driver's).
    EXPECT_EQ(tds.logins().size(), std::size(forms));
    const auto asked = browser.requests();
    EXPECT_GE(asked.size(), 2 * std::size(forms));
    for (const auto& line : asked)
        EXPECT_TRUE(line == "CLNT_UCAST_INST ZORVELTEST" || line == "CLNT_UCAST_INST zorveltest") << line;
    for (const auto& message : tds.messages())
        EXPECT_FALSE(message.starts_with("PROTOCOL ERROR")) << message;
}

// Whether the Browser knows no such instance or none runs at all, the client cannot tell: no answer
// comes. Either is a failed connection within the login's time-out.
TEST(TdsNamedInstance, AnInstanceNoBrowserAnswersForIsAConnectionFailureNamingIt) {
    tds::Server tds({kDbUser, kDbPassword, kDatabase});
    tds.answer("FROM [CategEQP]", kCategories);
    for (const bool browser_runs : {true, false}) {
        std::optional<tds::Browser> browser;
        std::optional<tds::BrowserPortLock> nobody_answers;
        if (browser_runs) {
            browser.emplace();
            browser->add_instance("ZORVELTEST", tds.port());
        } else {
            nobody_answers.emplace();
        }
        RunningService service(sqlserver_settings("127.0.0.1\\NOSUCH"));
        const auto a = list(service);
        EXPECT_EQ(a.status, 500) << browser_runs;
        EXPECT_EQ(a.body, "Erro ao conectar com o Banco de Dados !");
        EXPECT_TRUE(service.log().wait_for("GET /categeqp: cannot connect to the database: cannot connect to "
                                           "SQL Server \"127.0.0.1\\NOSUCH\""))
            << service.log().text();
        EXPECT_TRUE(service.log().wait_for("the SQL Server Browser service at 127.0.0.1 (UDP 1434) did not "
                                           "answer for the instance \"NOSUCH\""))
            << service.log().text();
        if (browser) {
            const auto asked = browser->requests();
            EXPECT_NE(std::ranges::find(asked, "CLNT_UCAST_INST NOSUCH"), asked.end());
        }
    }
    EXPECT_TRUE(tds.logins().empty());
}

} // namespace
