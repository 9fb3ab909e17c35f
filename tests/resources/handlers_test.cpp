// The list and delete handlers over HTTP against a real SQLite database: answers, texts, and what
// happens to the rows.
#include "resources/integer.h"
#include "support/resource_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_resources;

constexpr const char* kCategories = R"(
PRAGMA foreign_keys = ON;
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40));
CREATE TABLE "Modelo" ("IdMDL" int NOT NULL PRIMARY KEY, "OrdemMDL" tinyint, "NomeMDL" varchar(60),
                       "TipoMDL" tinyint, "IdCatEQP" int REFERENCES "CategEQP" ("IdCatEQP"));
INSERT INTO "CategEQP" VALUES (1, 'IMPRESSORA'), (2, 'NOTEBOOK'), (3, 'SERVIDOR'), (31, 'ROTEADOR');
INSERT INTO "Modelo" VALUES (10, 1, 'LaserJet Pro', 2, 1), (11, 2, 'ThinkPad T14', 1, 2);
)";

// The filter value matches without regard to case, and the answer's keys are the column names in
// lower case. The star in thinkpad* lets the value match a name that goes on after it.
TEST(ResourceHandlers, ListAnswersRowsAsJsonArray) {
    ServiceWithDatabase db(kCategories);
    const auto a = db.get("/categeqp?GrupoEQP=servidor");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(a.body, R"([{"idcateqp":3,"grupoeqp":"SERVIDOR"}])");
    EXPECT_EQ(db.get("/modelo?NomeMDL=thinkpad*").body,
              R"([{"idmdl":11,"ordemmdl":2,"nomemdl":"ThinkPad T14","tipomdl":1,"idcateqp":2}])");
}

// No rows are not answered with an empty array but with an error text in HTML, so a client has to
// look at the status before it parses the body.
TEST(ResourceHandlers, EmptyListAnswers404) {
    ServiceWithDatabase db(kCategories);
    const auto a = db.get("/categeqp?GrupoEQP=NONE");
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(a.body, "Registro(s) no RECURSO n\xC3\xA3o encontrado(s) !");
    EXPECT_EQ(a.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(a.header("Connection"), "close");
}

TEST(ResourceHandlers, UnreachableDatabaseAnswers500ForListAndDelete) {
    // The settings name a database file that is not there. With a working database, a delete on
    // viewnotas001 is refused with 400; the 500 here shows that a failed connection is reported
    // ahead of that refusal.
    RunningService service(sqlite_settings("missing.db"));
    for (const auto& [method, target] : {std::pair{"GET", "/categeqp"}, std::pair{"DELETE", "/categeqp/1"},
                                         std::pair{"DELETE", "/viewnotas001/1"}}) {
        const auto a = service.client().send(request(method, target, auth_header()));
        EXPECT_EQ(a.status, 500) << target;
        EXPECT_EQ(a.body, "Erro ao conectar com o Banco de Dados !") << target;
    }
    // The database file is never created by a failed connection.
    EXPECT_FALSE(std::filesystem::exists(service.dir().path() / "missing.db"));
}

TEST(ResourceHandlers, SettingsFileIsReadAgainForEveryRequest) {
    ServiceWithDatabase db(kCategories);
    const auto settings = db.service().settings_file();
    const auto saved = settings.parent_path() / "saved.ini";
    // With the file moved away, the next request cannot connect. Had the service kept the settings
    // it read before, it would still answer with rows.
    std::filesystem::rename(settings, saved);
    EXPECT_EQ(db.get("/categeqp").body, "Erro ao conectar com o Banco de Dados !");
    std::filesystem::rename(saved, settings);
    EXPECT_EQ(db.get("/categeqp").status, 200);
}

// The connection succeeds and the statement itself fails, which gives the general error page and
// not the text about connecting.
TEST(ResourceHandlers, FailingStatementAnswersErrorPage) {
    ServiceWithDatabase db(kCategories); // no Bairros table
    const auto a = db.get("/bairros?UFE_SG=SP");
    EXPECT_EQ(a.status, 500);
    EXPECT_NE(a.body.find("Error 500: Internal Server Error"), std::string::npos);
    // The database's own message stays inside the service.
    EXPECT_EQ(a.body.find("no such table"), std::string::npos) << a.body;
    // The service, and its connections, are fine afterwards.
    EXPECT_EQ(db.get("/categeqp?GrupoEQP=NOTEBOOK").status, 200);
}

// A stored value that does not have its column type's shape fails the list with the encoder's words on
// the error page, and the log names the list and the field (not a request that could not be decoded).
TEST(ResourceHandlers, MalformedStoredValueIsLoggedAsTheListsFailure) {
    // SQLite does not hold a column to its declared type, so a text that is no date can be stored
    // in a date column and is noticed only when the list is encoded.
    ServiceWithDatabase db(R"(CREATE TABLE "Modelo" ("IdMDL" int, "LancadoEm" date);
                              INSERT INTO "Modelo" VALUES (1, 'not a date');)");
    const auto a = db.get("/modelo");
    EXPECT_EQ(a.status, 500);
    EXPECT_NE(a.body.find("Invalid stored date value in field &quot;lancadoem&quot;"), std::string::npos)
        << a.body;
    const std::string log = db.service().log().text();
    EXPECT_NE(log.find("error: list of Modelo failed: Invalid stored date value in field \"lancadoem\""),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("could not be decoded"), std::string::npos) << log;
}

// Asked for as CSV, the same list fails with the same error page, rows before the value or not, and
// nothing of the CSV goes out.
TEST(ResourceHandlers, MalformedStoredValueFailsTheCsvListAlike) {
    // The bad value is in the second row, after one that encodes well. An answer sent out row by
    // row would already have let the first row go when the failure came.
    ServiceWithDatabase db(R"(CREATE TABLE "Modelo" ("IdMDL" int, "LancadoEm" date);
                              INSERT INTO "Modelo" VALUES (1, '2024-01-01'), (2, 'not a date'), (3, NULL);)");
    const auto json = db.get("/modelo");
    ASSERT_EQ(json.status, 500);
    for (const auto& [target, accept] :
         {std::pair{"/modelo?$format=csv", ""}, std::pair{"/modelo", "Accept: text/csv\r\n"},
          std::pair{"/modelo?$top=2&$format=csv", ""}}) {
        const auto csv = db.service().client().send(request("GET", target, auth_header() + accept));
        EXPECT_EQ(csv.status, 500) << target;
        EXPECT_EQ(csv.body, json.body) << target;
        EXPECT_EQ(csv.header("Content-Type"), json.header("Content-Type")) << target;
        EXPECT_FALSE(csv.has("Content-Disposition")) << target;
    }
    // With $top=1 the list ends before the bad value and succeeds. The CSV starts with the UTF-8
    // byte order mark and ends its lines with CR LF.
    EXPECT_EQ(db.get("/modelo?$top=1&$format=csv").body, "\xEF\xBB\xBFidmdl,lancadoem\r\n1,2024-01-01\r\n");
}

// The operator finds the cause the client is not shown: one line naming the resource, with the database's
// message and its code, and nothing of the request's filter values (only the access line shows the query).
TEST(ResourceHandlers, FailingStatementLogsTheDatabasesMessage) {
    ServiceWithDatabase db(kCategories); // no Bairros table
    EXPECT_EQ(db.get("/bairros?UFE_SG=Sigiloso").status, 500);
    const auto lines = db.service().log().lines();
    std::vector<std::string> failures;
    for (const auto& line : lines)
        if (line.starts_with("error: ")) failures.push_back(line);
    ASSERT_EQ(failures.size(), 1u) << db.service().log().text();
    // Native code 1 is SQLite's general SQLITE_ERROR, and a dash fills the place of the SQLSTATE.
    EXPECT_EQ(failures[0], "error: list of Bairros failed: no such table: Bairros (SQLSTATE -, native 1)");
    EXPECT_EQ(failures[0].find("Sigiloso"), std::string::npos);
}

// The echoed key has the column's own spelling and a text value, unlike the lists, which give
// lower-case names and plain numbers.
TEST(ResourceHandlers, DeleteRemovesRowAndEchoesKey) {
    ServiceWithDatabase db(kCategories);
    const auto a = db.del("/categeqp/3");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(a.body, R"({"IdCatEQP":"3"})");
    // The answer to the delete does not show that a row is gone, since a key without a row gets
    // the same one. The row has to be looked for.
    EXPECT_EQ(db.get("/categeqp?GrupoEQP=SERVIDOR").status, 404);
    // A key no row holds is answered like a real deletion.
    EXPECT_EQ(db.del("/categeqp/7").body, R"({"IdCatEQP":"7"})");
    // Hexadecimal keys are converted, and echoed in decimal.
    EXPECT_EQ(db.del("/categeqp/0x1F").body, R"({"IdCatEQP":"31"})");
    EXPECT_EQ(db.get("/categeqp?GrupoEQP=ROTEADOR").status, 404);
    EXPECT_EQ(db.del("/modelo/10").body, R"({"IdMDL":"10"})");
}

// Model 11 belongs to category 2, so the foreign key stops the deletion. Unlike a failing list,
// this answer passes on the database's message, after the table's name.
TEST(ResourceHandlers, DeleteOfReferencedRowAnswersDatabaseMessage) {
    ServiceWithDatabase db(kCategories);
    const auto a = db.del("/categeqp/2");
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body, "Erro ao excluir CategEQP:FOREIGN KEY constraint failed");
    EXPECT_EQ(db.get("/categeqp?GrupoEQP=NOTEBOOK").status, 200);
}

TEST(ResourceHandlers, DeleteWithNonIntegerKeyDeletesNothing) {
    ServiceWithDatabase db(kCategories);
    // 2147483648 is one more than a signed 32-bit integer can hold. The last key decodes to a 1
    // with a blank on each side: the blank before it would be accepted, the one after it is not.
    for (const auto& [target, key] :
         {std::pair{"/categeqp/abc", "abc"}, std::pair{"/categeqp/2147483648", "2147483648"},
          std::pair{"/categeqp/1.0", "1.0"}, std::pair{"/categeqp/%201%20", " 1 "}}) {
        const auto a = db.del(target);
        EXPECT_EQ(a.status, 400) << target;
        EXPECT_EQ(a.body, std::string("'") + key + "' is not a valid integer value for Integer type");
    }
    EXPECT_EQ(db.get("/categeqp?GrupoEQP=IMPRESSORA").status, 200);
}

// The key plays no part: abc gets the same refusal and not the message about integers. Only the
// start of the body is compared.
TEST(ResourceHandlers, InvoiceOverviewDeleteIsAlwaysRefused) {
    ServiceWithDatabase db(kCategories);
    for (const char* target : {"/viewnotas001/1", "/viewnotas001/abc"}) {
        const auto a = db.del(target);
        EXPECT_EQ(a.status, 400);
        EXPECT_EQ(a.body.rfind("Erro ao excluir ViewNotas001:", 0), 0u) << a.body;
    }
}

// The answer is HTML: a key the client chose cannot bring markup into it, and a NUL does not cut it short.
TEST(ResourceHandlers, KeyThatIsNoIntegerIsEchoedEscapedAndWhole) {
    ServiceWithDatabase db(kCategories);
    // The expected text is a std::string because the last case contains a NUL, which would end a C
    // string. That NUL is added as a separate character, since \0 followed by 2 in one literal
    // would be read as a single octal escape.
    const struct {
        const char* target;
        std::string text;
    } cases[] = {
        {"/categeqp/abc", "'abc' is not a valid integer value for Integer type"},
        {"/categeqp/%3Cscript%3Ealert(1)%3C%2Fscript%3E",
         "'&lt;script&gt;alert(1)&lt;/script&gt;' is not a valid integer value for Integer type"},
        {"/categeqp/a%26b%22c'd", "'a&amp;b&quot;c&#39;d' is not a valid integer value for Integer type"},
        {"/categeqp/1%002", std::string("'1") + '\0' + "2' is not a valid integer value for Integer type"},
    };
    for (const auto& c : cases) {
        const auto a = db.del(c.target);
        EXPECT_EQ(a.status, 400) << c.target;
        EXPECT_EQ(a.header("Content-Type"), "text/html; charset=utf-8");
        EXPECT_EQ(a.body, c.text) << c.target;
    }
}

TEST(ResourceHandlers, InsertAndUpdateDoNothing) {
    ServiceWithDatabase db(kCategories);
    auto client = db.service().client();
    for (const auto& [method, target] : {std::pair{"POST", "/categeqp"}, std::pair{"PUT", "/categeqp/1"}}) {
        const auto a =
            client.send(request(method, target, "Content-Type: application/json\r\n" + auth_header(),
                                R"({"IdCatEQP":1,"GrupoEQP":"X"})"));
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, "");
        EXPECT_EQ(a.header("Content-Length"), "0");
    }
    // Both requests name category 1 and carry a new GrupoEQP for it. This lookup by the old name
    // would find nothing if the PUT had been carried out.
    EXPECT_EQ(db.get("/categeqp?GrupoEQP=IMPRESSORA").status, 200);
}

struct IntegerCase {
    const char* text;
    std::int64_t value; // kFails when the conversion must fail
};
// Lies outside the signed 32-bit range, so no text that converts can give this value and be taken
// for a failure.
constexpr std::int64_t kFails = INT64_MIN;

class PathKeyConversion : public testing::TestWithParam<IntegerCase> {};

TEST_P(PathKeyConversion, FollowsRunTimeRule) {
    const auto& c = GetParam();
    if (c.value == kFails) {
        try {
            resources::to_integer(c.text);
            FAIL() << "'" << c.text << "' converted";
        } catch (const text::EncodingError& e) {
            EXPECT_EQ(e.what(),
                      std::string("'") + c.text + "' is not a valid integer value for Integer type");
        }
    } else {
        EXPECT_EQ(resources::to_integer(c.text), c.value) << c.text;
    }
}

// A sign may come first, then $, x or 0x for hexadecimal: -0x10 is -16. Blanks are skipped before
// the number but not after it, and a tab is not skipped at all. The signed 32-bit range holds for
// hexadecimal too, so 0x80000000, which is 2147483648, fails and does not wrap to a negative
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathKeyConversion,
    testing::Values(IntegerCase{"17", 17}, IntegerCase{"   17", 17}, IntegerCase{"+17", 17},
                    IntegerCase{"-17", -17}, IntegerCase{"007", 7}, IntegerCase{"$1F", 31},
                    IntegerCase{"x1f", 31}, IntegerCase{"X1F", 31}, IntegerCase{"0x1F", 31},
                    IntegerCase{"0X1f", 31}, IntegerCase{"-0x10", -16}, IntegerCase{"2147483647", 2147483647},
                    IntegerCase{"-2147483648", -2147483648LL}, IntegerCase{"0x7FFFFFFF", 2147483647},
                    IntegerCase{"2147483648", kFails}, IntegerCase{"-2147483649", kFails},
                    IntegerCase{"0x80000000", kFails}, IntegerCase{"99999999999999999999", kFails},
                    IntegerCase{"", kFails}, IntegerCase{" ", kFails}, IntegerCase{"abc", kFails},
                    IntegerCase{"17 ", kFails}, IntegerCase{"1.5", kFails}, IntegerCase{"1e3", kFails},
                    IntegerCase{"0x", kFails}, IntegerCase{"$", kFails}, IntegerCase{"- 1", kFails},
                    IntegerCase{"--1", kFails}, IntegerCase{"\t1", kFails}, IntegerCase{"1F", kFails},
                    IntegerCase{"0x1G", kFails}));

} // namespace
