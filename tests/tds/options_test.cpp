// The list options against SQL Server, through the real FreeTDS driver and the scripted TDS server: the
// statements the server receives for a page, its count and a filter (names only from the table's columns,
// every value a parameter, the page's offset and size too), and the answer built from the rows it sends.
#include "tds/tds_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_tds;

tds::Rows categories(std::vector<tds::Row> rows) {
    using namespace tds;
    return Rows{{{"IdCatEQP", int_(), false}, {"GrupoEQP", varchar(40)}, {"Nivel", int_()}}, std::move(rows)};
}

TEST(TdsListOptions, APageWithItsCountAndFilterIsParameters) {
    ServiceWithTds db;
    db.tds().answer("SELECT TOP 0 * FROM [CategEQP]", categories({}));
    db.tds().answer("SELECT COUNT(*)", tds::Rows{{{"", tds::int_()}}, {{"7"}}});
    // One row more than the page: another page follows.
    db.tds().answer("ORDER BY", tds::Rows{{{"GrupoEQP", tds::varchar(40)}, {"IdCatEQP", tds::int_(), false}},
                                          {{"IMPRESSORA", "2"}, {"NOTEBOOK", "3"}}});
    const auto a = db.get("/categeqp?GrupoEQP=impr*&$filter=Nivel%20ge%201%20and%20grupoeqp%20ne%20'x'']--'"
                          "&$select=grupoeqp,IdCatEQP&$orderby=nivel%20desc&$top=1&$skip=4&$count=true");
    EXPECT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.body, R"([{"grupoeqp":"IMPRESSORA","idcateqp":2}])");
    EXPECT_EQ(a.header("X-Total-Count"), "7");
    EXPECT_EQ(a.header("Link"),
              "</categeqp?GrupoEQP=impr*&$filter=Nivel%20ge%201%20and%20grupoeqp%20ne%20'x'']--'"
              "&$select=grupoeqp,IdCatEQP&$orderby=nivel%20desc&$top=1&$count=true&$skip=5>; "
              "rel=\"next\"");
    const auto requests = db.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].text, "SELECT TOP 0 * FROM [CategEQP]");
    EXPECT_EQ(requests[1].text, "SELECT COUNT(*) FROM [CategEQP] WHERE [GrupoEQP] LIKE @P1 AND "
                                "(([Nivel] >= @P2) AND ([GrupoEQP] <> @P3))");
    const auto& page = requests[2];
    EXPECT_EQ(page.text, "SELECT [GrupoEQP], [IdCatEQP] FROM [CategEQP] WHERE [GrupoEQP] LIKE @P1 AND "
                         "(([Nivel] >= @P2) AND ([GrupoEQP] <> @P3)) ORDER BY [Nivel] DESC, [IdCatEQP] "
                         "OFFSET @P4 ROWS FETCH NEXT @P5 ROWS ONLY");
    ASSERT_EQ(page.params.size(), 5u);
    const std::vector<std::string> values = {"IMPR%", "1", "x']--", "4", "2"};
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(page.params[i].value, values[i]) << "@P" << i + 1;
    EXPECT_EQ(page.params[3].type, "int");
    EXPECT_EQ(page.params[4].type, "int");
}

// A date-time reaches SQL Server as text it converts to the column's own type, as it would a literal: the
// same instant whatever the fraction's digits, so the value a list answered finds its row.
TEST(TdsListOptions, DateTimesAreBoundForTheServerToConvert) {
    const std::pair<const char*, const char*> cases[] = {
        {"2016-12-09T07:54:20.0Z", "2016-12-09T07:54:20"},
        {"2016-12-09T07:54:20.5Z", "2016-12-09T07:54:20.5"},
        {"2016-12-09T07:54:20.500Z", "2016-12-09T07:54:20.5"},
        {"2016-12-09T07:54:20.580Z", "2016-12-09T07:54:20.58"},
        {"2016-12-09T07:54:20.123Z", "2016-12-09T07:54:20.123"},
        {"2016-12-09T07:54:20Z", "2016-12-09T07:54:20"},
        {"2016-12-09T04:54-03:00", "2016-12-09T07:54:00"},
    };
    for (const auto& [written, bound] : cases) {
        ServiceWithTds db;
        db.tds().answer("SELECT TOP 0 * FROM [Modelo]",
                        tds::Rows{{{"IdMDL", tds::int_(), false}, {"CadastradoEm", tds::datetime()}}, {}});
        db.tds().answer("ORDER BY", tds::Rows{{{"IdMDL", tds::int_(), false}}, {{"1"}}});
        const auto a = db.get(std::string("/modelo?$select=IdMDL&$filter=CadastradoEm%20eq%20") + written);
        EXPECT_EQ(a.status, 200) << written << ": " << a.body;
        const auto requests = db.requests();
        ASSERT_EQ(requests.size(), 2u) << written;
        EXPECT_EQ(requests[1].text,
                  "SELECT [IdMDL] FROM [Modelo] WHERE ([CadastradoEm] = @P1) ORDER BY [IdMDL] "
                  "OFFSET @P2 ROWS FETCH NEXT @P3 ROWS ONLY");
        ASSERT_EQ(requests[1].params.size(), 3u);
        EXPECT_EQ(requests[1].params[0].value, bound) << written;
    }
}

TEST(TdsListOptions, UnknownColumnIsA400AfterOnlyTheColumnsWereAskedFor) {
    ServiceWithTds db;
    db.tds().answer("SELECT TOP 0 * FROM [CategEQP]", categories({}));
    const auto a = db.get("/categeqp?$orderby=Nome%5D;DROP--%20desc");
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body, "$orderby: the list has no column \"Nome];DROP--\"");
    const auto requests = db.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "SELECT TOP 0 * FROM [CategEQP]");
}

} // namespace
