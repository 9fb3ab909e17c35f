// Connection reuse against the scripted TDS server, through the real FreeTDS driver: one login serves
// many requests, a connection the server dropped is replaced without the client noticing, a changed
// password applies at the next request, and stopping the service closes every pooled connection.
#include "tds/tds_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace testing_tds;

const tds::Rows kCategories{{{"IdCatEQP", tds::int_(), false}, {"GrupoEQP", tds::varchar(40)}},
                            {{"1", "IMPRESSORA"}}};
constexpr const char* kCategoriesJson = R"([{"idcateqp":1,"grupoeqp":"IMPRESSORA"}])";

TEST(TdsConnectionReuse, SequentialRequestsShareOneLogin) {
    ServiceWithTds db;
    db.tds().answer("FROM [CategEQP]", kCategories);
    db.tds().answer("DELETE FROM [CategEQP]", tds::Count{1});
    for (int i = 0; i < 10; ++i) {
        const auto a = i % 3 == 2 ? db.del("/categeqp/1") : db.get("/categeqp");
        EXPECT_EQ(a.status, 200) << i;
    }
    EXPECT_EQ(db.tds().logins().size(), 1u);
    EXPECT_EQ(db.tds().connections(), 1);
    EXPECT_EQ(db.requests().size(), 10u);
}

TEST(TdsConnectionReuse, DroppedConnectionIsReplacedAndTheListStillAnswers) {
    ServiceWithTds db;
    db.tds().answer("FROM [CategEQP]", kCategories);
    EXPECT_EQ(db.get("/categeqp").body, kCategoriesJson);
    db.tds().drop_connections();
    db.tds().wait_for_closed(1);
    const auto a = db.get("/categeqp");
    EXPECT_EQ(a.status, 200) << db.service().log().text();
    EXPECT_EQ(a.body, kCategoriesJson);
    EXPECT_EQ(db.tds().logins().size(), 2u);
    // The dead connection is gone for good: the next request uses the new one.
    EXPECT_EQ(db.get("/categeqp").body, kCategoriesJson);
    EXPECT_EQ(db.tds().logins().size(), 2u);
    const std::string log = db.service().log().text();
    EXPECT_NE(log.find("the pooled connection was lost, trying a new one"), std::string::npos) << log;
}

TEST(TdsConnectionReuse, DeleteOnADroppedConnectionIsNeverRepeated) {
    ServiceWithTds db;
    db.tds().answer("FROM [CategEQP]", kCategories);
    db.tds().answer("DELETE FROM [CategEQP]", tds::Count{1});
    EXPECT_EQ(db.get("/categeqp").status, 200);
    db.tds().drop_connections();
    db.tds().wait_for_closed(1);
    EXPECT_EQ(db.del("/categeqp/1").status, 400);
    EXPECT_EQ(db.tds().logins().size(), 1u);
    // The broken connection was discarded: the next delete logs in again and succeeds.
    EXPECT_EQ(db.del("/categeqp/1").status, 200);
    EXPECT_EQ(db.tds().logins().size(), 2u);
}

TEST(TdsConnectionReuse, ChangedPasswordTakesEffectAtTheNextRequest) {
    ServiceWithTds db;
    db.tds().answer("FROM [CategEQP]", kCategories);
    const auto settings = db.service().settings_file();
    const auto server = loopback(db.tds().port());
    EXPECT_EQ(db.get("/categeqp").status, 200);
    testing_files::write_file(settings, sqlserver_settings(server, kDbUser, "wrong"));
    EXPECT_EQ(db.get("/categeqp").body, "Erro ao conectar com o Banco de Dados !");
    EXPECT_EQ(db.tds().logins().back().password, "wrong");
    // The connection of the old password was closed when the settings changed.
    db.tds().wait_for_closed(2);
    EXPECT_EQ(db.tds().closed_connections(), 2);
    testing_files::write_file(settings, sqlserver_settings(server));
    EXPECT_EQ(db.get("/categeqp").status, 200);
    EXPECT_EQ(db.tds().logins().back().password, kDbPassword);
    EXPECT_EQ(db.tds().logins().size(), 3u);
}

TEST(TdsConnectionReuse, StopClosesEveryPooledConnection) {
    ServiceWithTds db;
    db.tds().answer("FROM [CategEQP]", kCategories);
    constexpr int kClients = 4;
    {
        std::vector<std::jthread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&] {
                for (int r = 0; r < 3; ++r)
                    EXPECT_EQ(db.get("/categeqp").body, kCategoriesJson);
            });
    }
    const int opened = db.tds().connections();
    EXPECT_GE(opened, 1);
    EXPECT_LE(opened, kClients);
    EXPECT_EQ(db.tds().closed_connections(), 0);
    db.service().service().stop();
    db.tds().wait_for_closed(opened);
    EXPECT_EQ(db.tds().closed_connections(), opened);
}

} // namespace
