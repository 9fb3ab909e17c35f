// The OData feed over HTTP on SQLite: values in OData's JSON forms, the metadata's types, counts, paging
// by next links, one entity by key, errors in OData's form, and the clients' rights.
#include "support/resource_fixture.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <set>

namespace {

using namespace testing_resources;

// Every kind of column the lists write, one row full, one with NULLs, one more; the other five tables are
// not there, so their sets are left out of the metadata.
constexpr const char* kEveryKind = R"(
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40) NOT NULL,
  "Descrição" nvarchar(100), "Codigo_Interno" char(8), "Ativo" bit, "Qtd" smallint, "Grande" bigint,
  "Preco" money, "Taxa" decimal(12,6), "Fator" float, "Peso" real, "Guid" uniqueidentifier, "Dia" date,
  "Hora" time, "Momento" datetime, "Foto" image, "Versao" rowversion, "Extra" [nvarchar(max)],
  "Nome Fantasia" varchar(20));
INSERT INTO "CategEQP" VALUES (1, 'TIPOS', 'São Paulo/SP "x" \' || char(9), '  AB    ', 1, -32768,
  9007199254740993, 10.0, 0.00001, 12345678901234.5678, 0.1, '6f9619ff-8b86-d011-b42d-00c04fc964ff',
  '2024-03-05', '14:07:09.12', '2024-03-05 14:07:09.123', X'FBFF', X'00000000000007D1',
  ' {"a": [1]} ', 'X');
INSERT INTO "CategEQP" ("IdCatEQP", "GrupoEQP") VALUES (2, 'NULOS');
INSERT INTO "CategEQP" ("IdCatEQP", "GrupoEQP", "Qtd") VALUES (3, 'MAIS', 7);
)";

// Row 1 as the feed must write it, byte for byte. JSON text escapes non-ASCII letters and the
// slash; the char(8) value loses its trailing blanks but keeps the leading ones; the time's
// fraction is filled up to three digits; the guid is in upper case. Binary is base64 with the URL
// alphabet and padding: FB FF is the sextets 62, 63, 60, hence "-_8=". The column "Nome Fantasia"
// becomes Nome_Fantasia.
constexpr const char* kFullRow =
    R"({"IdCatEQP":1,"GrupoEQP":"TIPOS","Descri\u00E7\u00E3o":"S\u00E3o Paulo\/SP \"x\" \\\t",)"
    R"("Codigo_Interno":"  AB","Ativo":true,"Qtd":-32768,"Grande":9007199254740993,"Preco":10,"Taxa":1e-05,)"
    R"("Fator":12345678901234.568,"Peso":0.1,"Guid":"6F9619FF-8B86-D011-B42D-00C04FC964FF","Dia":"2024-03-05",)"
    R"("Hora":"14:07:09.120","Momento":"2024-03-05T14:07:09.123Z","Foto":"-_8=","Versao":"AAAAAAAAB9E=",)"
    R"("Extra":" {\"a\": [1]} ","Nome_Fantasia":"X"})";

// The opening of a set's answer, ending in a comma so that a test can append "value" directly. A
// single entity has another context, ending in /$entity, and cannot use it.
constexpr const char* kContext = R"({"@odata.context":"\/odata\/$metadata#CategEQP",)";

// Each test gets a service and a database of its own, since service_ is an ordinary member: what
// one test does cannot reach another. Most tests compare whole bodies, so a change to the rows in
// kEveryKind or to the page size changes their expected texts and counts.
class Feed : public ::testing::Test {
protected:
    // A page size of 2 makes the three rows span two pages. The default argument lets gtest
    // construct the fixture. Both clients may read the feed, but each may list one set only:
    // leitor the one whose table exists, outro one whose table is never created.
    explicit Feed(const std::string& extra_settings = "ODataPageSize=2\n")
        : service_(sqlite_settings() + extra_settings +
                   "[Client leitor]\nPassword=leitor-1234\n"
                   "Allow=GET /odata, GET /categeqp\n"
                   "[Client outro]\nPassword=outro-1234\n"
                   "Allow=GET /odata, GET /bancos\n") {
        // The file goes into the service's own directory, so it can only be made once service_ is
        // constructed; the requests of the tests come after it.
        testing_files::make_database(service_.dir().path() / "fixture.db", kEveryKind);
    }
    // The headers given replace the default ones: a caller that adds a header must pass
    // auth_header() along with it, or the request goes out without credentials.
    Answer get(const std::string& target, const std::string& headers = auth_header()) {
        return service_.client().send(request("GET", target, headers));
    }
    // An answer in OData's error form, with its status.
    static void expect_error(const Answer& a, int status) {
        EXPECT_EQ(a.status, status) << a.body;
        EXPECT_EQ(a.header("OData-Version"), "4.0");
        EXPECT_EQ(a.header("Content-Type"), "application/json");
        const auto error = boost::json::parse(a.body).at("error").as_object();
        // The code is the status as a JSON string, "404" and not 404; as_string() throws for a
        // number, which fails the test too.
        EXPECT_EQ(error.at("code").as_string(), std::to_string(status));
        EXPECT_FALSE(error.at("message").as_string().empty());
    }
    RunningService service_;
};

TEST_F(Feed, ValuesInODataForms) {
    // The filter keeps exactly the two rows that fit in one page, so the body ends without a next
    // link. The second row shows that nulls are written as members, not left out.
    const auto a = get("/odata/CategEQP?$filter=IdCatEQP%20le%202");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.header("Content-Type"), "application/json;odata.metadata=minimal");
    EXPECT_EQ(a.header("OData-Version"), "4.0");
    EXPECT_EQ(a.body,
              std::string(kContext) + R"("value":[)" + kFullRow +
                  R"(,{"IdCatEQP":2,"GrupoEQP":"NULOS","Descri\u00E7\u00E3o":null,"Codigo_Interno":null,)"
                  R"("Ativo":null,"Qtd":null,"Grande":null,"Preco":null,"Taxa":null,"Fator":null,)"
                  R"("Peso":null,"Guid":null,"Dia":null,"Hora":null,"Momento":null,"Foto":null,)"
                  R"("Versao":null,"Extra":null,"Nome_Fantasia":null}]})");
    // IEEE754Compatible: 64-bit integers and decimals as strings, a double stays a number.
    const auto exact =
        get("/odata/CategEQP?$select=Grande,Preco,Taxa,Fator,Qtd&$top=1",
            auth_header() + "Accept: application/json;odata.metadata=minimal;IEEE754Compatible=true\r\n");
    EXPECT_EQ(exact.header("Content-Type"), "application/json;odata.metadata=minimal;IEEE754Compatible=true");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a client that reads JSON
    // numbers as doubles would get a neighbouring value; the string keeps it. The key, not
    // selected, is added after the selected members. With $top=1 there is no next link although
    // more rows exist.
    EXPECT_EQ(exact.body,
              R"({"@odata.context":"\/odata\/$metadata#CategEQP","value":[{"Grande":"9007199254740993",)"
              R"("Preco":"10","Taxa":"1e-05","Fator":12345678901234.568,"Qtd":-32768,"IdCatEQP":1}]})");
}

// A column whose name is no OData identifier is named by its property name in the options too.
TEST_F(Feed, OptionsNameColumnsByTheirPropertyNames) {
    // 'x' finds the stored 'X': the filter compares text without regard to case. The key is again
    // added at the end.
    EXPECT_EQ(get("/odata/CategEQP?$select=Nome_Fantasia,Codigo_Interno&$filter=Nome_Fantasia%20eq%20'x'"
                  "&$orderby=Nome_Fantasia%20desc")
                  .body,
              std::string(kContext) +
                  R"("value":[{"Nome_Fantasia":"X","Codigo_Interno":"  AB","IdCatEQP":1}]})");
    // Rows 2 and 3 were inserted without this column, so both are null.
    EXPECT_EQ(get("/odata/CategEQP/$count?$filter=Nome_Fantasia%20eq%20null").body, "2");
}

TEST_F(Feed, MetadataTypesEveryColumnFromItsDatabaseType) {
    const auto a = get("/odata/$metadata");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.header("Content-Type"), "application/xml");
    EXPECT_EQ(a.header("OData-Version"), "4.0");
    // One unbroken piece of the document, so the order of the properties counts as well.
    // Nullable="false" stands only on the two NOT NULL columns, and MaxLength is absent where the
    // declaration is nvarchar(max). The line with the accented name is an ordinary literal because
    // a raw one would not turn \xC3 into a byte; here the letters are UTF-8, where the JSON
    // answers escape them.
    const std::string expected =
        R"(<EntityType Name="CategEQP"><Key><PropertyRef Name="IdCatEQP"/></Key>)"
        R"(<Property Name="IdCatEQP" Type="Edm.Int32" Nullable="false"/>)"
        R"(<Property Name="GrupoEQP" Type="Edm.String" Nullable="false" MaxLength="40"/>)"
        "<Property Name=\"Descri\xC3\xA7\xC3\xA3o\" Type=\"Edm.String\" MaxLength=\"100\"/>"
        R"(<Property Name="Codigo_Interno" Type="Edm.String" MaxLength="8"/>)"
        R"(<Property Name="Ativo" Type="Edm.Boolean"/><Property Name="Qtd" Type="Edm.Int16"/>)"
        R"(<Property Name="Grande" Type="Edm.Int64"/>)"
        R"(<Property Name="Preco" Type="Edm.Decimal" Precision="19" Scale="4"/>)"
        R"(<Property Name="Taxa" Type="Edm.Decimal" Precision="12" Scale="6"/>)"
        R"(<Property Name="Fator" Type="Edm.Double"/><Property Name="Peso" Type="Edm.Single"/>)"
        R"(<Property Name="Guid" Type="Edm.Guid"/><Property Name="Dia" Type="Edm.Date"/>)"
        R"(<Property Name="Hora" Type="Edm.TimeOfDay" Precision="3"/>)"
        R"(<Property Name="Momento" Type="Edm.DateTimeOffset" Precision="3"/>)"
        R"(<Property Name="Foto" Type="Edm.Binary"/><Property Name="Versao" Type="Edm.Binary" MaxLength="8"/>)"
        R"(<Property Name="Extra" Type="Edm.String"/>)"
        R"(<Property Name="Nome_Fantasia" Type="Edm.String" MaxLength="20"/></EntityType>)"
        R"(<EntityContainer Name="Container"><EntitySet Name="CategEQP" EntityType="Zorvel.CategEQP">)"
        R"(<Annotation Term="Core.Description" String="The rows of the list /categeqp"/>)";
    EXPECT_NE(a.body.find(expected), std::string::npos) << a.body;
    EXPECT_TRUE(a.body.starts_with(R"(<?xml version="1.0" encoding="utf-8"?><edmx:Edmx)")) << a.body;
    // Read-only, and what the sets do not take, said in OData's own vocabulary.
    EXPECT_NE(a.body.find(R"(<PropertyValue Property="Insertable" Bool="false"/>)"), std::string::npos);
    EXPECT_NE(a.body.find(R"(<PropertyValue Property="Scheme" String="basic"/>)"), std::string::npos);
    // Bancos has no table in this database; the set is left out with a line in the log, and the
    // metadata request still succeeds.
    EXPECT_TRUE(service_.log().wait_for("the feed's metadata leaves out Bancos"));
}

TEST_F(Feed, CountsAndPagesThatFollowEachOther) {
    // The count is of all rows, not of a page: 3 although a page holds 2.
    EXPECT_EQ(get("/odata/CategEQP/$count").body, "3");
    // Only row 2 has no Qtd; -32768 and 7 remain.
    EXPECT_EQ(get("/odata/CategEQP/$count?$filter=Qtd%20ne%20null").body, "2");
    EXPECT_EQ(get("/odata/CategEQP/$count").header("Content-Type"), "text/plain; charset=utf-8");
    // An empty prefer sends no Prefer header, and the answer must then have no Preference-Applied
    // either.
    struct Case {
        std::string first;
        std::string prefer;
        std::vector<std::size_t> pages; // the rows of each page
    };
    // Three rows in pages of 2 give {2, 1}; a preferred size of 1 gives {1, 1, 1}. Here $top
    // limits the whole, across pages: $top=3 still needs a second page, while $top=2&$skip=1 is
    // complete after one and gets no link. Ordering by Qtd puts the null row among the others, so
    // the continuation has to cope with a null as well.
    for (const auto& c :
         {Case{"/odata/CategEQP?$count=true&$select=IdCatEQP", "", {2, 1}},
          Case{"/odata/CategEQP?$count=true&$select=IdCatEQP", "odata.maxpagesize=1", {1, 1, 1}},
          Case{"/odata/CategEQP?$count=true&$select=IdCatEQP&$top=3", "", {2, 1}},
          Case{"/odata/CategEQP?$count=true&$select=IdCatEQP&$top=2&$skip=1", "", {2}},
          Case{"/odata/CategEQP?$count=true&$select=IdCatEQP&$orderby=Qtd%20desc", "", {2, 1}},
          // The key and the order's columns are added to a $select without them.
          Case{"/odata/CategEQP?$count=true&$select=GrupoEQP&$orderby=Qtd", "", {2, 1}}}) {
        SCOPED_TRACE(c.first + " " + c.prefer);
        std::multiset<std::int64_t> seen;
        std::vector<std::size_t> pages;
        // The bound of ten pages ends the loop should the links lead in a circle; the comparison
        // of pages then fails.
        for (std::string target = c.first; !target.empty() && pages.size() < 10;) {
            // The preference is a header and not part of the link, so it is sent again with each
            // page.
            const auto a =
                get(target, auth_header() + (c.prefer.empty() ? "" : "Prefer: " + c.prefer + "\r\n"));
            ASSERT_EQ(a.status, 200) << target << ": " << a.body;
            EXPECT_EQ(a.header("Preference-Applied"), c.prefer);
            const auto page = boost::json::parse(a.body).as_object();
            // The count ignores $top, $skip and the continuation: it is 3 on every page, even
            // where $skip=1 leaves two rows to answer.
            EXPECT_EQ(page.at("@odata.count").as_int64(), 3);
            pages.push_back(page.at("value").as_array().size());
            for (const auto& row : page.at("value").as_array())
                seen.insert(row.at("IdCatEQP").as_int64());
            // The link is sent back as the request target just as it came; a page without one is
            // the last.
            target =
                page.contains("@odata.nextLink") ? std::string(page.at("@odata.nextLink").as_string()) : "";
            // A next page continues after this page's last row.
            EXPECT_TRUE(target.empty() || target.find("$skiptoken=") != std::string::npos) << target;
        }
        // Comparing the vectors checks the number of pages and the size of each at once.
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(std::set<std::int64_t>(seen.begin(), seen.end()).size(), seen.size()) << "a row came twice";
    }
    // No row is an empty page, not a 404.
    EXPECT_EQ(get("/odata/CategEQP?$filter=IdCatEQP%20gt%209").body,
              std::string(kContext) + R"("value":[]})");
}

TEST_F(Feed, OneEntityByKey) {
    for (const auto* target : {"/odata/CategEQP(1)", "/odata/CategEQP(IdCatEQP=1)"}) {
        const auto a = get(target);
        EXPECT_EQ(a.status, 200) << target;
        // kFullRow without its opening brace continues the object that the context began.
        EXPECT_EQ(a.body, std::string(R"({"@odata.context":"\/odata\/$metadata#CategEQP\/$entity",)") +
                              std::string(kFullRow).substr(1))
            << target;
    }
    // Unlike in a set's answer, the key is not added to the $select here: the caller named it in
    // the address.
    EXPECT_EQ(get("/odata/CategEQP(3)?$select=Qtd").body,
              R"({"@odata.context":"\/odata\/$metadata#CategEQP\/$entity","Qtd":7})");
    // A well-formed key that no row has is a 404; a text for an integer key, or a name that is not
    // the key's, is a 400.
    expect_error(get("/odata/CategEQP(99)"), 404);
    expect_error(get("/odata/CategEQP('x')"), 400);
    expect_error(get("/odata/CategEQP(Outro=1)"), 400);
}

TEST_F(Feed, ErrorsInODataForm) {
    struct Case {
        std::string method, target, headers;
        int status;
    };
    // 400 is for an option that cannot be read or names an unknown column, 404 for an unknown set
    // or segment, 406 for a format the resource does not have, asked for by $format or by Accept,
    // and 501 for options and methods the feed does not offer. The writes use the default client,
    // so their refusal is not a matter of a restricted client's rights.
    for (const auto& c :
         {Case{"GET", "/odata/CategEQP?$top=x", "", 400},
          Case{"GET", "/odata/CategEQP?$filter=Nada%20eq%201", "", 400},
          Case{"GET", "/odata/CategEQP?$orderby=Nada", "", 400}, Case{"GET", "/odata/Nada", "", 404},
          Case{"GET", "/odata/CategEQP/Nada", "", 404}, Case{"GET", "/odata/CategEQP?$format=xml", "", 406},
          Case{"GET", "/odata/CategEQP", "Accept: text/csv\r\n", 406},
          Case{"GET", "/odata/$metadata?$format=json", "", 406},
          Case{"GET", "/odata/CategEQP?$expand=Outro", "", 501},
          Case{"GET", "/odata/CategEQP?$search=x", "", 501},
          Case{"GET", "/odata/CategEQP?$apply=aggregate(Qtd%20with%20sum%20as%20T)", "", 501},
          Case{"POST", "/odata/CategEQP", "", 501}, Case{"PATCH", "/odata/CategEQP(1)", "", 501},
          Case{"DELETE", "/odata/CategEQP(1)", "", 501}}) {
        SCOPED_TRACE(c.method + " " + c.target);
        expect_error(service_.client().send(request(c.method, c.target, auth_header() + c.headers)),
                     c.status);
    }
    EXPECT_EQ(get("/odata/CategEQP(1)").status, 200) << "the delete deleted";
}

TEST_F(Feed, SetsTheClientMayNotListAreAbsentAndForbidden) {
    const auto leitor = auth_header("leitor", "leitor-1234");
    // leitor's Allow line names /categeqp as the only list, so one set remains.
    const auto sets = boost::json::parse(get("/odata/", leitor).body).at("value").as_array();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].at("name").as_string(), "CategEQP");
    EXPECT_EQ(sets[0].at("url").as_string(), "CategEQP");
    // The list of sets follows the client's rights and not the tables present: six are named
    // although the fixture creates one table, whereas the metadata leaves the others out.
    EXPECT_EQ(boost::json::parse(get("/odata").body).at("value").as_array().size(), 6u) << "ApiUser sees all";
    EXPECT_EQ(get("/odata/CategEQP(1)", leitor).status, 200);
    // Bancos is both forbidden to leitor and without a table; the answer must be about the right.
    // The same holds for its count, which would otherwise tell how many rows there are.
    expect_error(get("/odata/Bancos", leitor), 403);
    expect_error(get("/odata/Bancos/$count", leitor), 403);
    // The one set "outro" may list is not in this database: its metadata holds none.
    const auto outro = auth_header("outro", "outro-1234");
    // The set that does exist must not appear for a client that may not list it, not even as a
    // type description.
    const auto metadata = get("/odata/$metadata", outro).body;
    EXPECT_EQ(metadata.find("CategEQP"), std::string::npos) << metadata;
    expect_error(get("/odata/CategEQP", outro), 403);
    // The lists' own rights are untouched: the feed is not a list's right.
    EXPECT_EQ(get("/categeqp", leitor).status, 200);
}

} // namespace
