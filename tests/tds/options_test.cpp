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

// Following the next links: each page continues after the last row of the one before, the statement
// carrying that row's order values (a date-time in the form SQL Server reads alike whatever the session's
// date format, a null, the key) as bound parameters, never as statement text.
TEST(TdsListOptions, NextPagesContinueAfterTheLastRowWithItsValuesBound) {
    ServiceWithTds db;
    const std::vector<tds::Column> columns{
        {"IdMDL", tds::int_(), false}, {"CadastradoEm", tds::datetime()}, {"NomeMDL", tds::varchar(40)}};
    db.tds().answer("SELECT TOP 0 * FROM [Modelo]", tds::Rows{columns, {}});
    // The third page: after the row of the second whose date was null.
    db.tds().answer("[CadastradoEm] IS NULL AND", tds::Rows{columns, {{"4", std::nullopt, "A4"}}});
    // The second page: after the first page's last row.
    db.tds().answer("[CadastradoEm] <", tds::Rows{columns,
                                                  {{"2", "2016-12-09 07:54:20.500", "d'Or"},
                                                   {"3", std::nullopt, "A3"},
                                                   {"4", std::nullopt, "A4"}}});
    db.tds().answer("ORDER BY", tds::Rows{columns,
                                          {{"7", "2024-01-31 23:59:59.997", "B7"},
                                           {"1", "2016-12-09 07:54:20.580", "x' OR 1=1 --"},
                                           {"2", "2016-12-09 07:54:20.500", "d'Or"}}});
    std::vector<std::string> answers;
    std::string target = "/modelo?$orderby=CadastradoEm%20desc&$top=2";
    for (int page = 0; page < 5 && !target.empty(); ++page) {
        const auto a = db.get(target);
        ASSERT_EQ(a.status, 200) << a.body;
        answers.push_back(a.body);
        const auto link = a.header("Link");
        target = link.empty() ? std::string() : link.substr(1, link.find('>') - 1);
        if (!target.empty()) {
            EXPECT_TRUE(target.starts_with("/modelo?$orderby=CadastradoEm%20desc&$top=2&$skiptoken="));
        }
    }
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2], R"([{"idmdl":4,"cadastradoem":null,"nomemdl":"A4"}])");
    const auto requests = db.requests();
    ASSERT_EQ(requests.size(), 4u);
    const std::string order =
        " ORDER BY [CadastradoEm] DESC, [IdMDL] OFFSET @P4 ROWS FETCH NEXT @P5 ROWS ONLY";
    EXPECT_EQ(requests[2].text,
              "SELECT * FROM [Modelo] WHERE (([CadastradoEm] < @P1 OR [CadastradoEm] IS NULL) OR "
              "([CadastradoEm] = @P2 AND ([IdMDL] > @P3)))" +
                  order);
    const std::vector<std::string> second = {"2016-12-09T07:54:20.58", "2016-12-09T07:54:20.58", "1", "0",
                                             "3"};
    ASSERT_EQ(requests[2].params.size(), second.size());
    for (std::size_t i = 0; i < second.size(); ++i)
        EXPECT_EQ(requests[2].params[i].value, second[i]) << "@P" << i + 1;
    EXPECT_EQ(requests[3].text,
              "SELECT * FROM [Modelo] WHERE (([CadastradoEm] IS NULL AND ([IdMDL] > @P1))) "
              "ORDER BY [CadastradoEm] DESC, [IdMDL] OFFSET @P2 ROWS FETCH NEXT @P3 ROWS ONLY");
    const std::vector<std::string> third = {"3", "0", "3"};
    ASSERT_EQ(requests[3].params.size(), third.size());
    for (std::size_t i = 0; i < third.size(); ++i)
        EXPECT_EQ(requests[3].params[i].value, third[i]) << "@P" << i + 1;
    EXPECT_EQ(requests[2].params[0].type.find("char") != std::string::npos, true)
        << requests[2].params[0].type;
    EXPECT_EQ(requests[2].params[2].type, "int");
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
