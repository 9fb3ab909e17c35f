// The list options over HTTP against a real SQLite database: pages that together hold every row once,
// the next page's link, the count, chosen columns and order, the 400s of options written wrongly, and
// the password columns that no option can reach.
#include "resources/options.h"
#include "support/csv_reads_back.h"
#include "support/gunzip.h"
#include "support/resource_fixture.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using namespace testing_resources;
using testing_support::gunzip;

// Every expected number below is worked out from these rows. In Bairros each third row is SP, so
// 411 of the 1234 are; the names repeat after 17 values, so ordering by them leaves ties for the
// key to break. IdBairro is i * 7919 modulo the prime 100003, hence unique but out of insertion
// order: i = 12 gives 95028 and i = 13 gives 2944. Modelo stores its times with differing
// precision on purpose, and changing a row here means recounting the tests.
constexpr const char* kSchema = R"(
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40), "Nivel" int);
INSERT INTO "CategEQP" VALUES (1, 'NOTEBOOK', 3), (2, 'impressora laser', 2), (3, 'IMPRESSORA', 2),
  (4, NULL, 1), (5, 'SERVIDOR', 5);
CREATE TABLE "Bairros" ("BAI_NU_SEQUENCIAL" int, "UFE_SG" char(2), "BAI_NO" varchar(72), "IdBairro" int NOT NULL PRIMARY KEY);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1234)
INSERT INTO "Bairros" SELECT i, CASE WHEN i % 3 = 0 THEN 'SP' ELSE 'RJ' END, 'Bairro ' || (i % 17), (i * 7919) % 100003 FROM n;
CREATE TABLE "PessoaFJ" ("IdPess" int NOT NULL PRIMARY KEY, "Razão" varchar(60), "NFe_HostPass" varchar(30),
  "NFe_CertificadoPass" varchar(30));
INSERT INTO "PessoaFJ" VALUES (1, 'Acme', 'host-secret', 'cert-secret'), (2, 'Beta', 'host-secret', NULL),
  (3, 'Gama "G", Filhos' || char(13, 10) || 'São Paulo', NULL, NULL);
CREATE TABLE "Modelo" ("IdMDL" int NOT NULL PRIMARY KEY, "CadastradoEm" datetime, "Chave" uniqueidentifier);
INSERT INTO "Modelo" VALUES (1, '2016-12-09 07:54:20.580', '0123abcd-0000-0000-0000-000000000001'),
  (2, '2016-12-09 07:54:20.5', NULL), (3, '2016-12-09 07:54:21.000', NULL), (4, '2016-12-09 07:54:22', NULL),
  (5, '2016-12-09 07:54:20.123', NULL), (6, '2016-12-09T07:54:23.0', NULL), (7, '2016-12-09 07:54', NULL),
  (8, '2016-12-10', NULL), (9, NULL, NULL);
)";

// One service and its database serve the whole suite. The tests send only GET requests, so they
// may run in any order and still find the row counts of kSchema; a test that wrote rows would
// break the others.
class ListOptions : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one, so the 1234 rows are
    // inserted a single time.
    static void SetUpTestSuite() { db_ = std::make_unique<ServiceWithDatabase>(kSchema); }
    // Ends the service when the suite is done rather than at static destruction, whose order
    // across translation units is not fixed.
    static void TearDownTestSuite() { db_.reset(); }
    static std::unique_ptr<ServiceWithDatabase> db_;
};
// Null until SetUpTestSuite fills it, so nothing outside this suite's tests may use it.
std::unique_ptr<ServiceWithDatabase> ListOptions::db_;

// The values of one member of every row of a JSON array.
std::vector<std::int64_t> column(const Answer& answer, const char* key) {
    // The status is checked with EXPECT because gtest's ASSERT macros return without a value and
    // do not compile in a function that returns one. Keys must be given in lower case, as the
    // answers write them; a missing key, a null or a non-integer throws and fails the test.
    std::vector<std::int64_t> values;
    EXPECT_EQ(answer.status, 200) << answer.body;
    // An error's body is plain text, which the JSON parser would throw on, so a failed answer
    // yields no values after the failure is recorded.
    if (answer.status != 200) return values;
    const auto rows = boost::json::parse(answer.body);
    for (const auto& row : rows.as_array())
        values.push_back(row.at(key).as_int64());
    return values;
}

// The target of a Link header's rel="next", empty without one.
std::string next_link(const Answer& answer) {
    const auto link = answer.header("Link");
    if (link.empty()) return {};
    // The check also pins that next is the only link in the header, since it wants the opening
    // bracket at the front and the rel at the very end.
    EXPECT_TRUE(link.front() == '<' && link.ends_with(R"(>; rel="next")")) << link;
    // The text between the brackets: in "<abc>; ..." the closing one is at 4, so three characters
    // are taken from position 1.
    return link.substr(1, link.find('>') - 1);
}

// Walks each list as a client would, by nothing but the links, and compares the pages it saw with
// the known row and page totals.
TEST_F(ListOptions, PagesFollowingTheLinkHoldEveryRowExactlyOnce) {
    struct Case {
        std::string first;
        std::size_t rows;
        std::size_t pages;
    };
    // The page counts are the rows divided by $top, rounded up: 1234 by 500 is 3, 411 by 100 is 5.
    // The $skip case leaves 234 rows, exactly two full pages of 117, so it also shows that a full
    // last page gives no link. In the last case the multiples of 3 above 600 number 411 - 200 =
    // 211.
    for (const auto& c :
         {Case{"/bairros?$top=500", 1234, 3}, Case{"/bairros?UFE_SG=sp&$top=100&$count=true", 411, 5},
          Case{"/bairros?$orderby=BAI_NO%20desc,UFE_SG&$top=300", 1234, 5},
          Case{"/bairros?$skip=1000&$top=117", 234, 2},
          Case{"/bairros?$filter=UFE_SG%20eq%20'sp'%20and%20BAI_NU_SEQUENCIAL%20gt%20600&$top=50&$count=true",
               211, 5}}) {
        SCOPED_TRACE(c.first);
        std::vector<std::int64_t> all;
        std::size_t pages = 0;
        // The bound of 20 lets a link that leads round in a circle fail on the page count instead
        // of looping forever.
        for (std::string target = c.first; !target.empty() && pages < 20; ++pages) {
            const auto answer = db_->get(target);
            const auto page = column(answer, "idbairro");
            all.insert(all.end(), page.begin(), page.end());
            // The link carries $count along, so every page must state the total, and that total is
            // of the whole list, not of the rows still to come.
            if (target.find("$count=true") != std::string::npos)
                EXPECT_EQ(answer.header("X-Total-Count"), std::to_string(c.rows));
            else
                EXPECT_FALSE(answer.has("X-Total-Count"));
            // Empty after the last page, which ends the loop.
            target = next_link(answer);
        }
        EXPECT_EQ(pages, c.pages);
        // The size alone would miss one row lost and another doubled, since the two cancel out;
        // the set of distinct keys below catches that.
        EXPECT_EQ(all.size(), c.rows);
        EXPECT_EQ(std::set<std::int64_t>(all.begin(), all.end()).size(), c.rows) << "a row came twice";
    }
}

TEST_F(ListOptions, PagesWithoutOrderFollowTheKeyAndTheLinkKeepsTheQuery) {
    // The parameter x names no column and filters nothing. Its encoded plus is there to show up a
    // link rebuilt from decoded values, which would no longer read %2B.
    const auto first = db_->get("/bairros?UFE_SG=sp&$top=100&x=%2B1");
    const auto ids = column(first, "idbairro");
    // Stops the test here on a wrong size, because back() on an empty vector is undefined.
    ASSERT_EQ(ids.size(), 100u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    // The link continues after the page's last row; every other parameter keeps its bytes and its place.
    const auto next = next_link(first);
    EXPECT_TRUE(next.starts_with("/bairros?UFE_SG=sp&$top=100&x=%2B1&$skiptoken=")) << next;
    const auto second = column(db_->get(next), "idbairro");
    ASSERT_FALSE(second.empty());
    // Keys ascend across the page border too, so the second page must start above the last key of
    // the first.
    EXPECT_GT(second.front(), ids.back());
    // The page's $skip is dropped, wherever it was and however it was spelt: the token names the place.
    const auto skipped = db_->get("/bairros?%24skip=100&UFE_SG=sp&$top=100");
    // The first request skipped 100 rows and returned the next 100, so its link must lead to the
    // rows that a plain $skip=200 gives. Had the link kept the $skip, it would pass over another
    // 100.
    const auto after_skip = next_link(skipped);
    EXPECT_TRUE(after_skip.starts_with("/bairros?UFE_SG=sp&$top=100&$skiptoken=")) << after_skip;
    EXPECT_EQ(column(db_->get(after_skip), "idbairro"),
              column(db_->get("/bairros?UFE_SG=sp&$top=100&$skip=200"), "idbairro"));
    // The last page has no link; a page past the end is no row, as any list without rows.
    EXPECT_FALSE(db_->get("/bairros?$skip=1200").has("Link"));
    // $skip=1200 above still leaves 34 rows; skipping all 1234 leaves none, and an empty list
    // answers 404.
    EXPECT_EQ(db_->get("/bairros?$skip=1234").status, 404);
}

TEST_F(ListOptions, SelectAndOrderChooseTheColumnsAndTheirOrder) {
    // The members come in the order of $select, not of the table. Names match in any case, the
    // space after the comma is dropped, and the key is left out when it is not chosen.
    EXPECT_EQ(db_->get("/categeqp?GrupoEQP=notebook&$select=nivel,%20GrupoEQP").body,
              R"([{"nivel":3,"grupoeqp":"NOTEBOOK"}])");
    // Text is ordered without regard to case; ties are broken by the key; NULL comes first.
    EXPECT_EQ(column(db_->get("/categeqp?$orderby=GrupoEQP&$select=IdCatEQP"), "idcateqp"),
              (std::vector<std::int64_t>{4, 3, 2, 1, 5}));
    // Rows 2 and 3 share level 2 and only one fits in the page. The key breaks the tie upwards
    // even though the named column runs downwards, so row 2 is taken.
    EXPECT_EQ(column(db_->get("/categeqp?$orderby=Nivel%20DESC&$top=3"), "idcateqp"),
              (std::vector<std::int64_t>{5, 1, 2}));
    // Naming the key replaces the tie-break: at level 2, row 3 now comes before row 2.
    EXPECT_EQ(column(db_->get("/categeqp?$orderby=nivel%20asc,IdCatEQP%20desc"), "idcateqp"),
              (std::vector<std::int64_t>{4, 3, 2, 1, 5}));
}

TEST_F(ListOptions, FilterSelectsTheRowsThatMeetIt) {
    struct Case {
        const char* filter;
        // Empty means that no row meets the filter, for which a 404 is expected.
        std::vector<std::int64_t> ids;
    };
    for (const auto& c : {
             // Text compares without regard to case here as well. In the last case the doubled
             // quotes stand for single ones inside a literal, so the filter looks for the one text
             // x' or '1'='1 and finds nothing; read as an expression it would match all five rows.
             Case{"GrupoEQP%20eq%20'notebook'", {1}},
             Case{"startswith(GrupoEQP,'impr')", {2, 3}},
             Case{"contains(grupoeqp,'LASER')%20or%20IdCatEQP%20eq%205", {2, 5}},
             Case{"GrupoEQP%20eq%20null", {4}},
             Case{"Nivel%20in%20(2,5)", {2, 3, 5}},
             Case{"not%20(Nivel%20gt%202)", {2, 3, 4}},
             Case{"GrupoEQP%20eq%20'x''%20or%20''1''=''1'", {}},
         }) {
        const auto answer = db_->get(std::string("/categeqp?$filter=") + c.filter + "&$select=IdCatEQP");
        // column() expects a 200, so the empty case has to be told apart first.
        if (c.ids.empty())
            EXPECT_EQ(answer.status, 404) << c.filter;
        else
            EXPECT_EQ(column(answer, "idcateqp"), c.ids) << c.filter;
    }
    // With the filters, all must hold; the count is of the rows that meet both.
    const auto both = db_->get("/bairros?UFE_SG=rj&$filter=BAI_NU_SEQUENCIAL%20le%2010&$count=true");
    EXPECT_EQ(column(both, "idbairro").size(), 7u); // 1, 2, 4, 5, 7, 8, 10
    EXPECT_EQ(both.header("X-Total-Count"), "7");
    // A filter the list cannot meet is a 400 that names it; a password column is no column.
    const auto unknown = db_->get("/categeqp?$filter=Nope%20eq%201");
    EXPECT_EQ(unknown.status, 400);
    // Positions in the message count from 1, so a name at the very start of the filter is at
    // character 1.
    EXPECT_EQ(unknown.body, "$filter: unknown column \"Nope\" at character 1");
    // Refused rather than answered with rows, because the rows returned would tell who has a
    // password even though it is not shown.
    EXPECT_EQ(db_->get("/pessoafj?$filter=NFe_HostPass%20ne%20null").status, 400);
    // Nivel is an integer column, and a quoted text is not converted to compare with it.
    EXPECT_EQ(db_->get("/categeqp?$filter=Nivel%20eq%20'x'").status, 400);
    EXPECT_EQ(column(db_->get("/categeqp"), "idcateqp").size(), 5u);
}

// A date-time is found by the value the list answers it with, whatever the stored text's precision, and
// compares as an instant with any writing of the same moment.
TEST_F(ListOptions, DateTimesAreComparedAsInstants) {
    // Turns the 404 of an empty list into an empty vector, so that a filter without matches can
    // stand in the table of cases like any other.
    const auto ids = [](const std::string& filter) {
        const auto answer = db_->get("/modelo?$select=IdMDL&$filter=" + filter);
        return answer.status == 404 ? std::vector<std::int64_t>{} : column(answer, "idmdl");
    };
    // Round trip: each stored time is read from the list and put back into a filter as it was
    // answered. It must find its own row and no other, which works because the eight times are all
    // different instants.
    const auto all = boost::json::parse(db_->get("/modelo?$orderby=IdMDL").body).as_array();
    for (const auto& row : all) {
        // Row 9 has no time to ask for.
        if (row.at("cadastradoem").is_null()) continue;
        const std::string answered(row.at("cadastradoem").as_string());
        EXPECT_EQ(ids("CadastradoEm%20eq%20" + answered), std::vector{row.at("idmdl").as_int64()})
            << answered;
    }
    using Ids = std::vector<std::int64_t>;
    // A stored time without a zone counts as UTC, so 04:54:20.58-03:00 is row 1's 07:54:20.58.
    // Missing parts are zero: row 7 is 07:54:00 and therefore falls under "le 07:54:20.5", and row
    // 8 is midnight of the 10th. The last case is empty because the earliest time is 07:54 on the
    // 9th, later than that day's midnight.
    const std::pair<const char*, Ids> cases[] = {
        {"CadastradoEm%20eq%202016-12-09T07:54:20.58Z", {1}},
        {"CadastradoEm%20eq%202016-12-09T07:54:20.5800000Z", {1}},
        {"CadastradoEm%20eq%202016-12-09T04:54:20.58-03:00", {1}},
        {"CadastradoEm%20eq%202016-12-09T07:54:20.5Z", {2}},
        {"CadastradoEm%20eq%202016-12-09T07:54:20.500Z", {2}},
        {"CadastradoEm%20eq%202016-12-09T07:54:21Z", {3}},
        {"CadastradoEm%20eq%202016-12-09T07:54:22.0Z", {4}},
        {"CadastradoEm%20eq%202016-12-09T07:54Z", {7}},
        {"CadastradoEm%20eq%202016-12-10", {8}},
        {"CadastradoEm%20gt%202016-12-09T07:54:20.5Z", {1, 3, 4, 6, 8}},
        {"CadastradoEm%20le%202016-12-09T07:54:20.5Z", {2, 5, 7}},
        {"CadastradoEm%20in%20(2016-12-09T07:54:20.123Z,2016-12-09T07:54:23Z)", {5, 6}},
        {"CadastradoEm%20ne%20null%20and%20CadastradoEm%20lt%202016-12-09", {}},
    };
    for (const auto& [filter, expected] : cases)
        EXPECT_EQ(ids(filter), expected) << filter;
}

// A GUID as the lists write it, in braces, finds its row as the bare form does; a NUL in a filter is the
// client's mistake, named, on every database.
TEST_F(ListOptions, GuidsInBracesAndNulCharacters) {
    // Unlike the helper of the date-time test, this one takes a 404 as a failure, as every filter
    // here must find row 1.
    const auto ids = [](const std::string& filter) {
        return column(db_->get("/modelo?$select=IdMDL&$filter=" + filter), "idmdl");
    };
    const std::vector<std::int64_t> first{1};
    EXPECT_EQ(ids("Chave%20eq%200123abcd-0000-0000-0000-000000000001"), first);
    EXPECT_EQ(ids("Chave%20eq%20%7B0123ABCD-0000-0000-0000-000000000001%7D"), first);
    EXPECT_EQ(ids("Chave%20eq%20'%7B0123abcd-0000-0000-0000-000000000001%7D'"), first);
    // Quoted and braced forms may be mixed in one list. The second GUID belongs to no row, so the
    // result is still row 1 alone.
    EXPECT_EQ(ids("Chave%20in%20('0123abcd-0000-0000-0000-000000000001',%7B0123abcd-0000-0000-0000-"
                  "000000000002%7D)"),
              first);
    const auto nul = db_->get("/categeqp?$filter=GrupoEQP%20eq%20'a%00b'");
    EXPECT_EQ(nul.status, 400);
    // Counted in the decoded filter: the column name takes 8 characters, " eq " brings it to 12,
    // the quote is 13, the letter a 14 and the NUL 15.
    EXPECT_EQ(nul.body, "$filter: the filter holds a NUL character at character 15");
}

// CSV answers a client that prefers it: the media types ranked by their quality, then by their order.
TEST(AcceptHeader, CsvWhenPreferredByQualityThenOrder) {
    const std::pair<const char*, bool> cases[] = {
        {"text/csv", true},
        {"text/csv;q=0.2, application/json;q=0.9", false},
        {"application/json;q=0.5, text/csv", true},
        {"application/json;q=0.5, text/csv;q=0.500", false}, // equal: the one named first
        {"text/csv;q=0.5, application/json;q=0.5", true},
        {"text/csv;q=0.1, */*", false}, // JSON through the range, preferred
        {"text/csv, */*", true},        // equal: a range names JSON less
        {"*/*, text/csv", true},
        {"text/csv;q=0.4, application/*;q=0.5, */*;q=0.1", false},
        {"text/csv;q=0.4, */*;q=0.5, application/*;q=0.3", true}, // application/* is the nearer range
        {"text/csv;q=0", false},
        {"text/csv;q=0.000, application/json;q=0", false},
        {"text/csv;q=bad, application/json;q=0.9", true}, // no quality value: as if none were given
        {"TEXT/CSV ; Q=0.3", true},
        {"text/html, text/*", false},
        {"", false},
    };
    for (const auto& [accept, csv] : cases)
        EXPECT_EQ(resources::accepts_csv(accept), csv) << accept;
}

TEST_F(ListOptions, CsvHoldsTheRowsOfTheJsonAnswer) {
    // An empty accept sends no Accept header at all, which is a different request from one with an
    // empty value.
    const auto get = [](const std::string& target, const std::string& accept = {}) {
        return db_->service().client().send(
            request("GET", target, auth_header() + (accept.empty() ? "" : "Accept: " + accept + "\r\n")));
    };
    // The reference for the comparisons below. The order is fixed by the key so that both formats
    // list the rows alike.
    const auto json = get("/pessoafj?$orderby=IdPess");
    // Three ways to ask for CSV: the plain type, a better quality than JSON gets through the
    // range, and $format, which overrules an Accept header that wants JSON.
    for (const auto& [target, accept] : std::vector<std::pair<std::string, std::string>>{
             {"/pessoafj?$orderby=IdPess", "text/csv"},
             {"/pessoafj?$orderby=IdPess", "text/html, text/csv;q=0.9, */*;q=0.1"},
             {"/pessoafj?$orderby=IdPess&$format=csv", "application/json"}}) {
        const auto answer = get(target, accept);
        EXPECT_EQ(answer.status, 200) << target << " " << accept;
        EXPECT_EQ(answer.header("Content-Type"), "text/csv; charset=utf-8");
        EXPECT_EQ(answer.header("Content-Disposition"), R"(attachment; filename="pessoafj.csv")");
        // The body opens with the UTF-8 byte order mark, and the password columns are missing from
        // the header row. A hex escape in C++ runs on while hex digits follow; here i and o end
        // it, but a column name starting with a to f right after \xBF would need the literal
        // split.
        EXPECT_TRUE(answer.body.starts_with("\xEF\xBB\xBFidpess,raz\xC3\xA3o\r\n1,Acme\r\n")) << answer.body;
        // Row 3 is what puts this to the test: its text holds quotes, a comma and a line break,
        // which must survive the quoting and come back equal to the JSON value.
        EXPECT_TRUE(testing_support::csv_reads_back_as_json(answer.body, json.body)) << answer.body;
    }
    // JSON stays the answer to anyone else; a page in CSV keeps its link.
    for (const char* accept : {"", "application/json, text/csv", "text/csv;q=0", "*/*"})
        EXPECT_EQ(get("/pessoafj?$orderby=IdPess", accept).body, json.body) << accept;
    // $format overrules the Accept header in this direction too.
    EXPECT_EQ(get("/pessoafj?$format=json", "text/csv").header("Content-Type"),
              "application/json; charset=UTF-8");
    const auto page = get("/categeqp?$top=2&$format=csv");
    EXPECT_EQ(page.body, "\xEF\xBB\xBFidcateqp,grupoeqp,nivel\r\n1,NOTEBOOK,3\r\n2,impressora laser,2\r\n");
    // The link keeps $format, so a client that follows it goes on receiving CSV without sending an
    // Accept header.
    EXPECT_TRUE(page.header("Link").starts_with("</categeqp?$top=2&$format=csv&$skiptoken="))
        << page.header("Link");
    EXPECT_TRUE(page.header("Link").ends_with(R"(>; rel="next")")) << page.header("Link");
    EXPECT_EQ(get("/categeqp?$format=xml").status, 400);
}

// A large answer goes compressed to the clients that ask, and decodes to the same bytes; small answers
// and other clients get the bytes as they are. gzip is inflated by zlib, both codings by curl, a client no
// one here wrote.
TEST_F(ListOptions, LargeAnswersAreCompressedForClientsThatAsk) {
    // As with Accept above, an empty encoding leaves the header out, and the Vary checks below
    // depend on that difference.
    const auto get = [](const std::string& target, const std::string& encoding) {
        return db_->service().client().send(
            request("GET", target,
                    auth_header() + (encoding.empty() ? "" : "Accept-Encoding: " + encoding + "\r\n")));
    };
    // One JSON and one CSV answer, both with hundreds of rows, so that compression applies to each
    // format.
    for (const char* target : {"/bairros", "/bairros?$format=csv&$top=400"}) {
        const auto plain = get(target, "");
        const auto zipped = get(target, "gzip, deflate");
        // Ends the test early, since inflating an error's body would only add confusing failures.
        ASSERT_EQ(zipped.status, 200);
        EXPECT_EQ(zipped.header("Content-Encoding"), "gzip");
        EXPECT_EQ(zipped.header("Vary"), "Accept-Encoding");
        EXPECT_EQ(zipped.header("Content-Type"), plain.header("Content-Type"));
        // The rows repeat the same few names, so less than a third of the size is a modest demand
        // that still shows real compression.
        EXPECT_LT(zipped.body.size(), plain.body.size() / 3);
        EXPECT_EQ(gunzip(zipped.body), plain.body) << target;
        EXPECT_FALSE(plain.has("Content-Encoding"));
        // No Accept-Encoding was sent here, and the answer carries no Vary; a client that sends
        // one but refuses the codings on offer does get it, as checked below.
        EXPECT_FALSE(plain.has("Vary"));
        EXPECT_EQ(get(target, "gzip;q=0").body, plain.body);
        const auto smaller = get(target, "gzip, deflate, br, zstd");
        // With no qualities given zstd is chosen over gzip although it is named last, and br is
        // passed over.
        EXPECT_EQ(smaller.header("Content-Encoding"), "zstd");
        EXPECT_EQ(smaller.header("Vary"), "Accept-Encoding");
        EXPECT_EQ(smaller.header("Content-Type"), plain.header("Content-Type"));
        EXPECT_LT(smaller.body.size(), plain.body.size() / 3);
        // Answered as they are, but another header would have been answered otherwise.
        for (const char* refused : {"identity", "zstd;q=0, gzip;q=0", "br"}) {
            const auto as_is = get(target, refused);
            EXPECT_EQ(as_is.body, plain.body) << refused;
            EXPECT_FALSE(as_is.has("Content-Encoding")) << refused;
            EXPECT_EQ(as_is.header("Vary"), "Accept-Encoding") << refused;
        }
        // With an empty string curl sends its own list of codings, and the test expects zstd to be
        // picked from it, so the curl on the machine must support zstd. With "gzip" the explicit
        // header replaces that list.
        for (const char* encoding : {"", "gzip"}) {
            testing_files::TempFolder folder;
            const auto body = folder.path() / "body";
            const auto head = folder.path() / "head";
            // Single quotes keep the shell from expanding $format and $top in the target or
            // cutting the command at the ampersand. The last two characters of auth_header() are
            // its line end, which must not go into curl's -H argument.
            const std::string command =
                "curl -s --compressed -o " + body.string() + " -D " + head.string() + " -H '" +
                auth_header().substr(0, auth_header().size() - 2) + "'" +
                (*encoding ? std::string(" -H 'Accept-Encoding: ") + encoding + "'" : std::string()) +
                " 'http://127.0.0.1:" + std::to_string(db_->service().port()) + target + "'";
            // Non-zero when curl is not installed or cannot connect or decode. An HTTP error
            // status still exits with 0, and shows up in the comparisons that follow.
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            // The body is opened in binary mode so that its bytes, including the CSV's line ends,
            // are compared untranslated.
            std::ifstream head_file(head), body_file(body, std::ios::binary);
            const std::string head_text((std::istreambuf_iterator<char>(head_file)), {});
            const std::string decoded((std::istreambuf_iterator<char>(body_file)), {});
            // curl -D writes the headers as received, so the coding is still visible there
            // although the body file is already decoded.
            EXPECT_NE(head_text.find(*encoding ? "Content-Encoding: gzip" : "Content-Encoding: zstd"),
                      std::string::npos)
                << head_text;
            EXPECT_EQ(decoded, plain.body) << target << " " << encoding;
        }
    }
    const auto small = get("/categeqp?GrupoEQP=notebook", "gzip");
    // One short row is under the size from which answers are compressed, so it has neither
    // Content-Encoding nor Vary even though gzip was asked for.
    EXPECT_EQ(small.body, R"([{"idcateqp":1,"grupoeqp":"NOTEBOOK","nivel":3}])");
    EXPECT_FALSE(small.has("Content-Encoding"));
    EXPECT_FALSE(small.has("Vary"));
    EXPECT_FALSE(get("/nothing", "gzip").has("Content-Encoding"));
    EXPECT_FALSE(get("/nothing", "zstd").has("Content-Encoding"));
}

TEST_F(ListOptions, WithoutOptionsTheAnswerIsUnchanged) {
    const auto plain = db_->get("/categeqp");
    // $selected begins like $select but is not that option: names are compared whole, so it is
    // ignored as $foo is.
    const auto ignored = db_->get("/categeqp?$foo=1&$selected=Nivel");
    EXPECT_EQ(ignored.body, plain.body);
    EXPECT_FALSE(plain.has("Link"));
    EXPECT_FALSE(plain.has("X-Total-Count"));
    // Without $top a list stops at 500 rows, and without any option it does not say that there are
    // more: 734 of the 1234 remain and no link is given.
    EXPECT_EQ(column(db_->get("/bairros"), "idbairro").size(), 500u);
    EXPECT_FALSE(db_->get("/bairros").has("Link"));
}

TEST_F(ListOptions, OptionsWrittenWronglyAre400sNamingTheOption) {
    struct Case {
        const char* query;
        const char* message;
    };
    // Messages quote a column name after percent-decoding and as the client spelt it, so %5D shows
    // as a bracket. Names are also decoded before duplicates are looked for, hence %24count counts
    // as a second $count. The 20-digit $skip is beyond 64 bits and must be refused, not wrapped
    // round to a small number. Commas split a list before its names are looked up, so the bracket
    // case fails on its first part.
    for (const auto& c : {
             Case{"$top=0", "$top must be a whole number from 1 to 500"},
             Case{"$top=501", "$top must be a whole number from 1 to 500"},
             Case{"$top=1e2", "$top must be a whole number from 1 to 500"},
             Case{"$top=", "$top must be a whole number from 1 to 500"},
             Case{"$skip=-1", "$skip must be a whole number from 0 to 2147483647"},
             Case{"$skip=99999999999999999999", "$skip must be a whole number from 0 to 2147483647"},
             Case{"$count=yes", "$count must be true or false"},
             Case{"$select=", "$select: a column name is missing"},
             Case{"$select=Nivel,,IdCatEQP", "$select: a column name is missing"},
             Case{"$select=Nivel,NIVEL", "$select: the column \"NIVEL\" is named twice"},
             Case{"$select=Nope", "$select: the list has no column \"Nope\""},
             Case{"$select=Nivel%5D,%5BIdCatEQP", "$select: the list has no column \"Nivel]\""},
             Case{"$select=Nivel%22%20FROM%20x;--", "$select: the list has no column \"Nivel\" FROM x;--\""},
             Case{"$orderby=Nivel%20sideways",
                  "$orderby: \"Nivel sideways\" must be a column name, followed by asc or "
                  "desc or nothing"},
             Case{"$orderby=Nope%20desc", "$orderby: the list has no column \"Nope\""},
             Case{"$orderby=Nivel,nivel%20desc", "$orderby: the column \"nivel\" is named twice"},
             Case{"$filter=IdCatEQP%20eq%201&$filter=IdCatEQP%20eq%202", "$filter is given more than once"},
             Case{"$top=1&$top=2", "$top is given more than once"},
             Case{"$top=1&$TOP=1", "$top is given more than once"},
             Case{"%24count=true&$count=true", "$count is given more than once"},
             Case{"$format=csv&$Format=json", "$format is given more than once"},
             Case{"$expand=x", "$expand is not supported"},
             Case{"$APPLY=groupby((Nivel))", "$APPLY is not supported"},
             Case{"$search=x", "$search is not supported"},
             Case{"$compute=Nivel%20add%201%20as%20n", "$compute is not supported"},
             Case{"$levels=2", "$levels is not supported"},
             Case{"$skiptoken=abc", "$skiptoken: the token does not continue this list's order"},
         }) {
        const auto answer = db_->get(std::string("/categeqp?") + c.query);
        EXPECT_EQ(answer.status, 400) << c.query;
        // The whole body is compared, so rewording a message in the service means changing it here
        // too.
        EXPECT_EQ(answer.body, c.message) << c.query;
        EXPECT_EQ(answer.header("Content-Type"), "text/plain; charset=utf-8") << c.query;
    }
    EXPECT_EQ(column(db_->get("/categeqp"), "idcateqp").size(), 5u); // nothing ran
}

// An option is never dropped unseen: its name is matched in any case (a second one, and OData's options
// that lists do not take, are refused with the options written wrongly above).
TEST_F(ListOptions, OptionsAreNeverSilentlyDropped) {
    EXPECT_EQ(column(db_->get("/categeqp?$TOP=1"), "idcateqp"), (std::vector<std::int64_t>{1}));
    // All three names are in mixed case; if one were ignored the body would differ, showing more
    // columns, another level or more rows.
    EXPECT_EQ(db_->get("/categeqp?$Select=Nivel&$OrderBy=Nivel%20desc&$ToP=1").body, R"([{"nivel":5}])");
    // A name that no option has stays ignored, as any name that is no filter.
    EXPECT_EQ(db_->get("/categeqp?$foo=1&$foo=2").body, db_->get("/categeqp").body);
}

TEST_F(ListOptions, PasswordColumnsCannotBeNamed) {
    // Chosen or ordered by, in the table's spelling or in lower case, the columns are refused
    // alike. Ordering counts because the sequence of rows would give away how the hidden values
    // compare.
    for (const char* query :
         {"$select=NFe_HostPass", "$select=IdPess,nfe_certificadopass", "$orderby=NFe_HostPass"}) {
        const auto answer = db_->get(std::string("/pessoafj?") + query);
        EXPECT_EQ(answer.status, 400) << query;
        EXPECT_EQ(answer.body.find("secret"), std::string::npos);
    }
    // Ordering by Razão puts Gama first, then Beta and Acme. The name's non-ASCII letter is sent
    // as its two percent-encoded UTF-8 bytes.
    const auto all = db_->get("/pessoafj?$top=10&$orderby=Raz%C3%A3o%20desc");
    EXPECT_EQ(column(all, "idpess"), (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(all.body.find("secret"), std::string::npos) << all.body;
    // Searched in lower case because the answers write their member names so; neither password
    // column may appear, not even with a null.
    EXPECT_EQ(all.body.find("nfe"), std::string::npos) << all.body;
}

} // namespace
