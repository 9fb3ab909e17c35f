// The generic model over a recording connection: which filters make conditions and how their values are
// bound, and that the connection goes back to its pool on every path.
#include "db/pool.h"
#include "resources/model.h"
#include "resources/resource.h"
#include "support/fake_connection.h"

#include <gtest/gtest.h>

namespace {

using testing_support::FakeConnection;
using testing_support::FakeLog;

// A pool whose connections record into `log`.
std::shared_ptr<db::Pool> recording_pool(FakeLog& log, db::Dialect dialect) {
    db::PoolOptions options;
    options.open = [&log, dialect](const db::Params&) {
        return std::make_unique<FakeConnection>(log, dialect);
    };
    return std::make_shared<db::Pool>(options);
}

TEST(Model, FiltersOfTheTableOnlyInTheirOrderValuesUpperCasedAndBound) {
    FakeLog log;
    const auto pool = recording_pool(log, db::Dialect::sql_server);
    {
        resources::Model model(resources::Bairros, pool->acquire({}));
        // Names are looked up exactly: "ufe_sg" is not UFE_SG; "Other" is no filter of the table.
        const http::QueryDict query = {{"BAI_NO", "vila*mar\xC3\xA7*"},
                                       {"UFE_SG", "sp"},
                                       {"ufe_sg", "RJ"},
                                       {"Other", "x'; DROP TABLE Bairros--"}};
        EXPECT_TRUE(model.list(query).empty);
    }
    ASSERT_EQ(log.prepared.size(), 1u);
    EXPECT_EQ(log.prepared[0], "SELECT TOP 500 * FROM [Bairros] WHERE [UFE_SG] = ? AND [BAI_NO] LIKE ?");
    EXPECT_EQ(log.parameters[0], (std::map<int, std::string>{{1, "SP"}, {2, "VILA%MAR\xC3\x87%"}}));
    EXPECT_EQ(pool->idle_count(), 1u);
}

TEST(Model, ConnectionIsClosedAlsoWhenTheStatementFails) {
    FakeLog log;
    log.fail_with = "Invalid object name 'Bancos'.";
    const auto pool = recording_pool(log, db::Dialect::sql_server);
    {
        resources::Model model(resources::Bancos, pool->acquire({}));
        try {
            model.list({});
            FAIL() << "a failing statement listed";
        } catch (const db::Error& e) {
            EXPECT_STREQ(e.what(), "Invalid object name 'Bancos'.");
            EXPECT_EQ(e.sqlstate, "42S02");
            EXPECT_EQ(e.native, 208);
        }
        EXPECT_THROW(model.remove(17), db::Error);
    }
    // A refused statement says nothing against the connection: it is kept for the next request.
    EXPECT_EQ(pool->idle_count(), 1u);
    EXPECT_EQ(log.closes, 0);
    pool->close_all();
    EXPECT_EQ(log.closes, 1);
}

TEST(Model, RemoveBindsTheKeyAndAResourceWithoutKeyRefuses) {
    FakeLog log;
    const auto pool = recording_pool(log, db::Dialect::sqlite);
    {
        resources::Model model(resources::Modelo, pool->acquire({}));
        model.remove(-5);
        resources::Model view(resources::ViewNotas001, pool->acquire({}));
        EXPECT_THROW(view.remove(1), db::Error);
    }
    EXPECT_EQ(log.prepared, (std::vector<std::string>{R"(DELETE FROM "Modelo" WHERE "IdMDL" = ?)"}));
    EXPECT_EQ(log.parameters[0], (std::map<int, std::string>{{1, "-5"}}));
    EXPECT_EQ(log.executions, 1);
    EXPECT_EQ(pool->idle_count(), 2u);
}

} // namespace
