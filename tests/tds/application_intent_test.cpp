// Read-only work in its own connections: with ReadOnlyLists=Yes the lists' connections log in with the
// read-only intent (ApplicationIntent=ReadOnly, which an availability group's listener routes to a readable
// secondary) and deletes keep read-write ones; the intent is read from the LOGIN7 record as the real FreeTDS
// driver sends it to the scripted TDS server. And what a failover does to each kind of connection.
#include "tds/tds_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_tds;

const tds::Rows kCategories{{{"IdCatEQP", tds::int_(), false}, {"GrupoEQP", tds::varchar(40)}},
                            {{"1", "IMPRESSORA"}}};
constexpr const char* kCategoriesJson = R"([{"idcateqp":1,"grupoeqp":"IMPRESSORA"}])";

// The TDS server and a service whose settings end with `extra`.
class IntentService {
public:
    explicit IntentService(const std::string& extra)
        : service_(sqlserver_settings(loopback(tds_.port())) + extra) {
        tds_.answer("DELETE FROM [CategEQP]", tds::Count{1});
        tds_.answer("FROM [CategEQP]", kCategories);
    }
    ~IntentService() {
        for (const auto& message : tds_.messages())
            EXPECT_FALSE(message.starts_with("PROTOCOL ERROR")) << message;
    }
    tds::Server& tds() { return tds_; }
    RunningService& service() { return service_; }
    Answer get() { return service_.client().send(request("GET", "/categeqp", auth_header())); }
    Answer del() { return service_.client().send(request("DELETE", "/categeqp/1", auth_header())); }
    // The read-only intent flag of each login, in the order they arrived.
    std::vector<bool> intents() const {
        std::vector<bool> out;
        for (const auto& login : tds_.logins())
            out.push_back(login.read_only_intent);
        return out;
    }

private:
    tds::Server tds_{{kDbUser, kDbPassword, kDatabase}};
    RunningService service_;
};

TEST(TdsApplicationIntent, ListsLogInAsReadOnlyWorkAndDeletesAsReadWrite) {
    IntentService db("ReadOnlyLists=Yes\n");
    EXPECT_EQ(db.get().body, kCategoriesJson);
    EXPECT_EQ(db.intents(), (std::vector<bool>{true}));
    EXPECT_EQ(db.del().body, R"({"IdCatEQP":"1"})");
    EXPECT_EQ(db.intents(), (std::vector<bool>{true, false}));
    // Each kind of work goes on using its own connection: a lease of one intent leaves the other's open.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(db.get().status, 200);
        EXPECT_EQ(db.del().status, 200);
    }
    EXPECT_EQ(db.intents(), (std::vector<bool>{true, false}));
    EXPECT_EQ(db.tds().closed_connections(), 0);
}

// Behind a listener with read-only routing (the scripted server routes read-only logins to a second one,
// the readable secondary), FreeTDS follows the routing: the lists run on the secondary, the deletes on the
// primary.
TEST(TdsApplicationIntent, AListenerRoutesTheListsToTheReadableSecondary) {
    tds::Server secondary({kDbUser, kDbPassword, kDatabase});
    secondary.answer("FROM [CategEQP]", kCategories);
    IntentService db("ReadOnlyLists=Yes\n");
    db.tds().route_read_only(secondary.port());
    EXPECT_EQ(db.get().body, kCategoriesJson) << db.service().log().text();
    EXPECT_EQ(db.del().status, 200);
    EXPECT_EQ(db.get().status, 200);
    ASSERT_EQ(secondary.logins().size(), 1u);
    EXPECT_TRUE(secondary.logins()[0].read_only_intent);
    ASSERT_EQ(secondary.requests().size(), 2u);
    EXPECT_EQ(secondary.requests()[0].text, "SELECT TOP 500 * FROM [CategEQP]");
    // The primary saw the routed login, and the delete's own.
    EXPECT_EQ(db.intents(), (std::vector<bool>{true, false}));
    ASSERT_EQ(db.tds().requests().size(), 1u);
    EXPECT_EQ(db.tds().requests()[0].text.rfind("DELETE FROM [CategEQP]", 0), 0u);
    for (const auto& message : secondary.messages())
        EXPECT_FALSE(message.starts_with("PROTOCOL ERROR")) << message;
}

// Without the key, or with it off, one read-write connection serves lists and deletes, as before.
TEST(TdsApplicationIntent, WithoutReadOnlyListsEveryLoginIsReadWrite) {
    for (const char* extra : {"", "ReadOnlyLists=No\n", "MultiSubnetFailover=Yes\n"}) {
        IntentService db(extra);
        EXPECT_EQ(db.get().status, 200) << extra;
        EXPECT_EQ(db.del().status, 200) << extra;
        EXPECT_EQ(db.get().status, 200) << extra;
        EXPECT_EQ(db.intents(), (std::vector<bool>{false})) << extra;
    }
}

// A failover breaks every connection. The list meets its dead connection before reading a row and runs
// once more on a new one (read-only again); the delete is not repeated, since it may have reached the old
// primary: it fails, and the next delete logs in afresh.
TEST(TdsApplicationIntent, AfterAFailoverTheListIsRetriedAndTheDeleteFails) {
    IntentService db("ReadOnlyLists=Yes\n");
    EXPECT_EQ(db.get().status, 200);
    EXPECT_EQ(db.del().status, 200);
    db.tds().drop_connections();
    ASSERT_TRUE(db.tds().wait_for_closed(2));
    const auto list = db.get();
    EXPECT_EQ(list.status, 200) << db.service().log().text();
    EXPECT_EQ(list.body, kCategoriesJson);
    EXPECT_TRUE(db.service().log().wait_for("the pooled connection was lost, trying a new one"));
    const auto refused = db.del();
    EXPECT_EQ(refused.status, 400);
    EXPECT_TRUE(refused.body.starts_with("Erro ao excluir CategEQP:")) << refused.body;
    EXPECT_EQ(db.del().status, 200);
    EXPECT_EQ(db.intents(), (std::vector<bool>{true, false, true, false}));
}

// A value that is neither yes nor no is a settings fault: every request answers the connection text.
TEST(TdsApplicationIntent, AnUnreadableValueIsRefused) {
    IntentService db("ReadOnlyLists=Sometimes\n");
    const auto a = db.get();
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.body, "Erro ao conectar com o Banco de Dados !");
    EXPECT_TRUE(db.service().log().wait_for("ReadOnlyLists must be Yes or No, not \"Sometimes\""))
        << db.service().log().text();
    EXPECT_TRUE(db.tds().logins().empty());
}

} // namespace
