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
    EXPECT_EQ(a.header("Link"), "</categeqp?GrupoEQP=impr*&$filter=Nivel%20ge%201%20and%20grupoeqp%20ne%20'x'']--'"
                                "&$select=grupoeqp,IdCatEQP&$orderby=nivel%20desc&$top=1&$count=true&$skip=5>; "
                                "rel=\"next\"");
    const auto requests = db.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].text, "SELECT TOP 0 * FROM [CategEQP]");
    EXPECT_EQ(requests[1].text,
              "SELECT COUNT(*) FROM [CategEQP] WHERE [GrupoEQP] LIKE @P1 AND "
              "(([Nivel] >= @P2) AND ([GrupoEQP] <> @P3))");
    const auto& page = requests[2];
    EXPECT_EQ(page.text, "SELECT [GrupoEQP], [IdCatEQP] FROM [CategEQP] WHERE [GrupoEQP] LIKE @P1 AND "
                         "(([Nivel] >= @P2) AND ([GrupoEQP] <> @P3)) ORDER BY [Nivel] DESC, [IdCatEQP] "
                         "OFFSET @P4 ROWS FETCH NEXT @P5 ROWS ONLY");
    ASSERT_EQ(page.params.size(), 5u);
    const std::vector<std::string> values = {"IMPR%", "1", "x']--", "4", "2"};
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(page.params[i].value, values[i]) << "@P" << i + 1;
    EXPECT_EQ(page.params[3].type, "int");
    EXPECT_EQ(page.params[4].type, "int");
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
