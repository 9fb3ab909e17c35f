// Inserts, replaces, patches and reads by key over HTTP against a real SQLite database, where the settings
// key Writable lists the resource: the answers, what is stored, the refusals of every kind, optimistic
// concurrency through ETag and If-Match, rights, and the withheld columns. Without the key, POST and PUT
// store nothing and answer as before.
#include "support/resource_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

namespace {

using namespace testing_resources;

constexpr const char* kTables = R"(
PRAGMA foreign_keys = ON;
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40) UNIQUE);
CREATE TABLE "Modelo" ("IdMDL" int NOT NULL PRIMARY KEY, "OrdemMDL" tinyint, "NomeMDL" varchar(60),
                       "TipoMDL" tinyint NOT NULL DEFAULT 1, "IdCatEQP" int REFERENCES "CategEQP" ("IdCatEQP"));
CREATE TABLE "Bancos" ("IdBanco" int NOT NULL PRIMARY KEY, "Banco" char(3), "NomeBanco" varchar(10) NOT NULL,
                       "Saldo" decimal(8,2), "Taxa" float, "Ativo" bit NOT NULL DEFAULT 1, "Abertura" date,
                       "Alterado" datetime, "Hora" time, "Codigo" uniqueidentifier, "Dados" text,
                       "Logo" image, "Qtd" smallint);
CREATE TABLE "PessoaFJ" ("IdPess" int NOT NULL PRIMARY KEY, "Nome" varchar(60), "NFe_HostPass" varchar(20));
CREATE TABLE "Bairros" ("IdBairro" INTEGER PRIMARY KEY, "BAI_NO" varchar(72) NOT NULL);
INSERT INTO "CategEQP" VALUES (1, 'IMPRESSORA'), (2, 'NOTEBOOK');
INSERT INTO "Modelo" VALUES (10, 1, 'LaserJet', 2, 1);
INSERT INTO "PessoaFJ" VALUES (5, 'Ana', 'segredo');
)";

// `extra` is appended as it stands, so it must be empty or whole header lines, each ending in
// \r\n.
std::string json_headers(std::string_view extra = {}) {
    return auth_header() + "Content-Type: application/json\r\n" + std::string(extra);
}

// The service over the fixture, with writes on for the resources listed.
class Writable {
public:
    // `list` becomes the value of the Writable key. `more` follows on lines of its own, last, so
    // that it can open sections as NeedTheirRights does for its clients.
    explicit Writable(const std::string& list = "bancos, categeqp, modelo, pessoafj, bairros, viewnotas001",
                      const std::string& more = {})
        : service_(sqlite_settings() + "Writable=" + list + "\n" + more) {
        // The file lives in the directory the service owns, so it can only be made once `service_`
        // is constructed; the first request must come after this.
        testing_files::make_database(database(), kTables);
    }
    std::filesystem::path database() const { return service_.dir().path() / "fixture.db"; }
    RunningService& service() { return service_; }

    // Sends the JSON content type with every method, GET and DELETE included. A test that needs
    // another content type, or none, has to go through service().client() itself.
    Answer send(std::string_view method, const std::string& target, std::string_view body = {},
                std::string_view extra = {}) {
        return service_.client().send(request(method, target, json_headers(extra), body));
    }
    // One value read straight from the file.
    std::string stored(const std::string& sql) const {
        // Opens a connection of its own, apart from the service's, so it sees only what was
        // committed. The result is the first column of the first row: "NULL" for a null, which
        // must be told apart because its text pointer is null and cannot become a std::string, and
        // "(no row)" when the statement does not prepare or finds nothing.
        sqlite3* db = nullptr;
        sqlite3_open_v2(database().string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        std::string value = "(no row)";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_type(st, 0) == SQLITE_NULL
                        ? "NULL"
                        : reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // The statement has to go before the connection, since sqlite3_close refuses while one is
        // open. After a failed prepare `st` is null, and finalizing null does nothing.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return value;
    }

private:
    RunningService service_;
};

TEST(Writes, InsertStoresTheRowAndAnswersItAsTheListDoes) {
    Writable db;
    // Member names differ in case from the columns on purpose. The bank's name holds a quote, a
    // bracket and two dashes, which would break a statement that had the text pasted into it; with
    // 9 characters it still fits varchar(10).
    const auto a = db.send("POST", "/bancos",
                           R"({"IdBanco": 7, "banco": "341", "NOMEBANCO": "Ita\u00fa ']--", "saldo": 1234.5,
                               "Taxa": 0.25, "ativo": false, "Abertura": "2024-03-05",
                               "alterado": "2024-03-05T14:07:09.123Z", "Hora": "08:30:00",
                               "codigo": "{6f9619ff-8b86-d011-b42d-00c04fc964ff}", "Dados": {"a": [1, 2]},
                               "qtd": -5})");
    ASSERT_EQ(a.status, 201) << a.body;
    EXPECT_EQ(a.header("Location"), "/bancos/7");
    EXPECT_EQ(a.header("Content-Type"), "application/json; charset=UTF-8");
    // The answer is normalized rather than echoed: names in the list's spelling, the time with
    // milliseconds, the GUID in capitals. "logo" was not given, yet it appears as null in its
    // table position, before "qtd".
    const std::string row =
        R"({"idbanco":7,"banco":"341","nomebanco":"Ita\u00FA ']--","saldo":1234.5,"taxa":0.25,"ativo":false,)"
        R"("abertura":"2024-03-05","alterado":"2024-03-05T14:07:09.123Z","hora":"08:30:00.000",)"
        R"("codigo":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","dados":{"a":[1,2]},"logo":null,"qtd":-5})";
    EXPECT_EQ(a.body, row);
    const auto tag = a.header("ETag");
    // Two quotes and 16 characters between them. The leading quote also shows that the tag is a
    // strong one, as a weak tag would begin with W/.
    EXPECT_EQ(tag.size(), 18u);
    EXPECT_EQ(tag.front(), '"');
    // Stored in the storage conventions, and answered the same by key and by the list.
    EXPECT_EQ(db.stored(R"(SELECT "Alterado" || '|' || "Codigo" || '|' || "Ativo" FROM "Bancos")"),
              "2024-03-05 14:07:09.123|6F9619FF-8B86-D011-B42D-00C04FC964FF|0");
    const auto read = db.send("GET", "/bancos/7");
    EXPECT_EQ(read.status, 200);
    EXPECT_EQ(read.body, row);
    // The tag answered to the insert is the one a read gives, so a client can use it in If-Match
    // without reading the row first.
    EXPECT_EQ(read.header("ETag"), tag);
    EXPECT_EQ(db.send("GET", "/bancos?Banco=341").body, "[" + row + "]");
    // Members not given take the column's default, or NULL.
    ASSERT_EQ(db.send("POST", "/modelo", R"({"idmdl": 11})").status, 201);
    // "TipoMDL" has DEFAULT 1 and "NomeMDL" has no default. Without ifnull the null would turn the
    // whole concatenation into NULL and hide the 1.
    EXPECT_EQ(
        db.stored(R"(SELECT "TipoMDL" || '|' || ifnull("NomeMDL", 'NULL') FROM "Modelo" WHERE "IdMDL" = 11)"),
        "1|NULL");
    // Who wrote which row is logged, never what.
    EXPECT_TRUE(db.service().log().wait_for("POST /bancos key 7"));
    // Waiting for the entry first matters: searching earlier could pass merely because nothing had
    // been logged yet. "Ita" is the start of the bank's name sent above.
    EXPECT_EQ(db.service().log().text().find("Ita"), std::string::npos);
}

TEST(Writes, AGeneratedKeyIsTheTablesAndLocationNamesIt) {
    Writable db;
    // The table starts empty, so the first key SQLite generates is 1.
    const auto a = db.send("POST", "/bairros", R"({"BAI_NO": "Centro"})");
    ASSERT_EQ(a.status, 201) << a.body;
    EXPECT_EQ(a.header("Location"), "/bairros/1");
    EXPECT_EQ(a.body, R"({"idbairro":1,"baiNo":"Centro"})");
    // A client may not choose a key that the table generates.
    EXPECT_EQ(db.send("POST", "/bairros", R"({"idbairro": 9, "BAI_NO": "x"})").status, 400);
}

TEST(Writes, PutReplacesEveryWritableColumnAndPatchOnlyThoseGiven) {
    Writable db;
    // The row starts as (10, 1, 'LaserJet', 2, 1), so both nulls expected below replace a stored
    // 1.
    const auto put = db.send("PUT", "/modelo/10", R"({"NomeMDL": "Deskjet", "TipoMDL": 3})");
    ASSERT_EQ(put.status, 200) << put.body;
    // Not given: NULL (OrdemMDL, IdCatEQP).
    EXPECT_EQ(put.body, R"({"idmdl":10,"ordemmdl":null,"nomemdl":"Deskjet","tipomdl":3,"idcateqp":null})");
    // A NOT NULL column must be given to a replace, default or not.
    const auto missing = db.send("PUT", "/modelo/10", R"({"NomeMDL": "x"})");
    EXPECT_EQ(missing.status, 400);
    EXPECT_EQ(missing.body, R"(The body cannot be written: "tipomdl" is required)");
    // The key may be repeated in the body when it equals the one in the path. The other columns
    // keep what the replace above left, nulls included.
    const auto patch = db.send("PATCH", "/modelo/10", R"({"ordemMDL": 4, "idmdl": 10})");
    ASSERT_EQ(patch.status, 200) << patch.body;
    EXPECT_EQ(patch.body, R"({"idmdl":10,"ordemmdl":4,"nomemdl":"Deskjet","tipomdl":3,"idcateqp":null})");
    EXPECT_NE(patch.header("ETag"), put.header("ETag"));
    // An empty patch changes nothing and answers the row.
    EXPECT_EQ(db.send("PATCH", "/modelo/10", "{}").body, patch.body);
    // No row with the key: 404, nothing stored.
    for (const auto* method : {"PUT", "PATCH", "GET"}) {
        const auto a = db.send(method, "/modelo/99", R"({"TipoMDL": 1})");
        EXPECT_EQ(a.status, 404) << method;
        EXPECT_EQ(a.body, "Registro(s) no RECURSO n\xC3\xA3o encontrado(s) !");
    }
    // Still the one row of the fixture: a PUT to an unknown key does not insert it.
    EXPECT_EQ(db.stored(R"(SELECT count(*) FROM "Modelo")"), "1");
    EXPECT_EQ(db.send("PATCH", "/modelo/abc", "{}").body,
              "'abc' is not a valid integer value for Integer type");
}

// One body to post to /bancos, with a fragment its refusal must contain; the fragment need not be
// the whole answer.
struct Refusal {
    const char* body;
    const char* problem;
};

class WriteRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(WriteRefusals, AreAnswered400NamingTheMemberAndStoreNothing) {
    // One service is shared by the cases run in this process. That works because each body is to
    // be refused, leaving the table empty for the next; a body that was stored by mistake would
    // make the count fail in later cases too.
    static Writable db;
    const auto& c = GetParam();
    const auto a = db.send("POST", "/bancos", c.body);
    EXPECT_EQ(a.status, 400) << c.body;
    EXPECT_NE(a.body.find(c.problem), std::string::npos) << a.body;
    EXPECT_EQ(a.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(db.stored(R"(SELECT count(*) FROM "Bancos")"), "0");
}

// Most bodies give the required "IdBanco" and a valid "NomeBanco", so that only the member under
// test is at fault. Values sit just past their limits: decimal(8,2) leaves 8 - 2 = 6 digits before
// the point, and 1234567.5 has 7, while 1.005 has three after it; "abcdefghijk" is 11 characters
// for varchar(10); 2147483648 is one above the largest int; 2023 had no 29 February.
INSTANTIATE_TEST_SUITE_P(
    EveryType, WriteRefusals,
    testing::Values(
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Nada": 1})",
                R"("Nada" is not a column of the resource)"},
        Refusal{R"({"IdBanco": 1})", R"("nomebanco" is required)"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": null})", R"("NomeBanco" may not be null)"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "nomebanco": "b"})", "names a column given already"},
        Refusal{R"({"IdBanco": "1", "NomeBanco": "a"})", R"("IdBanco" must be a whole number)"},
        Refusal{R"({"IdBanco": 1.5, "NomeBanco": "a"})", R"("IdBanco" must be a whole number)"},
        Refusal{R"({"IdBanco": 2147483648, "NomeBanco": "a"})", "from -2147483648 to 2147483647"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Qtd": 40000})", "from -32768 to 32767"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "abcdefghijk"})", "at most 10 characters"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": 5})", R"("NomeBanco" must be a text)"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Banco": "\u00e1bcd"})", "at most 3 characters"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Saldo": 1234567.5})", "at most 6 digits before"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Saldo": 1.005})", "and 2 after it"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Saldo": "12,5"})", R"("Saldo" must be a number)"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Taxa": true})", R"("Taxa" must be a number)"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Ativo": "yes"})", "must be true or false"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Abertura": "2023-02-29"})", "must be a date"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Abertura": "05/03/2024"})", "must be a date"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Alterado": "2024-03-05"})", "must be a date and time"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Alterado": "2024-03-05T10:00:00.1234"})",
                "must be a date and time"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Alterado": "1700-01-01T00:00:00"})", "year 1753"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Hora": "25:00"})", "must be a time"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Codigo": "6F9619FF-8B86-D011-B42D"})", "must be a GUID"},
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Logo": "AAAA"})", R"("Logo" is binary)"},
        // Every problem is named at once.
        Refusal{R"({"IdBanco": 1, "NomeBanco": "a", "Qtd": "x", "Ativo": 2})",
                R"("Qtd" must be a whole number; "Ativo" must be true or false)"}));

TEST(Writes, BodiesThatAreNoJsonObjectAreRefused) {
    Writable db;
    EXPECT_EQ(db.send("POST", "/categeqp", "[1]").status, 400);
    EXPECT_EQ(db.send("POST", "/categeqp", "17").body, "The body must be a JSON object");
    // Built by hand because `send` would add the JSON content type. The body is a valid row, so
    // only its declared type can be the reason for the refusal; the PUT below declares no type at
    // all.
    const auto text = db.service().client().send(
        request("POST", "/categeqp", auth_header() + "Content-Type: text/plain\r\n", R"({"IdCatEQP": 3})"));
    EXPECT_EQ(text.status, 415);
    const auto none = db.service().client().send(request("PUT", "/categeqp/1", auth_header(), "{}"));
    EXPECT_EQ(none.status, 415);
    EXPECT_EQ(db.stored(R"(SELECT count(*) FROM "CategEQP")"), "2");
}

TEST(Writes, DatabaseRefusalsAnswer409WithItsSentenceAndChangeNothing) {
    Writable db;
    const auto duplicate = db.send("POST", "/categeqp", R"({"IdCatEQP": 1, "GrupoEQP": "X"})");
    EXPECT_EQ(duplicate.status, 409);
    EXPECT_EQ(duplicate.body, "UNIQUE constraint failed: CategEQP.IdCatEQP");
    // The new name alone would be accepted. Sending it along with a category that does not exist
    // shows that the refusal undoes the whole patch, not just the column at fault.
    const auto foreign = db.send("PATCH", "/modelo/10", R"({"IdCatEQP": 99, "NomeMDL": "changed"})");
    EXPECT_EQ(foreign.status, 409);
    EXPECT_EQ(foreign.body, "FOREIGN KEY constraint failed");
    // The untouched name and category number joined: 'LaserJet' and 1.
    EXPECT_EQ(db.stored(R"(SELECT "NomeMDL" || "IdCatEQP" FROM "Modelo")"), "LaserJet1");
    EXPECT_TRUE(
        db.service().log().wait_for("PATCH /modelo refused: FOREIGN KEY constraint failed (SQLSTATE -"));
}

TEST(Writes, IfMatchWritesOnlyOverTheRowAsItWasRead) {
    Writable db;
    const auto read = db.send("GET", "/categeqp/2");
    // The tag carries its own quotes, so it goes into the If-Match header unchanged.
    const auto tag = read.header("ETag");
    ASSERT_FALSE(tag.empty());
    const auto changed =
        db.send("PATCH", "/categeqp/2", R"({"GrupoEQP": "LAPTOP"})", "If-Match: " + tag + "\r\n");
    ASSERT_EQ(changed.status, 200) << changed.body;
    // The tag read before the change is stale now: 412, nothing changed.
    for (const auto* method : {"PUT", "PATCH"}) {
        const auto stale =
            db.send(method, "/categeqp/2", R"({"GrupoEQP": "TABLET"})", "If-Match: " + tag + "\r\n");
        EXPECT_EQ(stale.status, 412) << method;
    }
    // Deletes honour the condition too; the row has to survive for the steps that follow.
    EXPECT_EQ(db.send("DELETE", "/categeqp/2", {}, "If-Match: " + tag + "\r\n").status, 412);
    EXPECT_EQ(db.stored(R"(SELECT "GrupoEQP" FROM "CategEQP" WHERE "IdCatEQP" = 2)"), "LAPTOP");
    // A weak tag never matches; "*" matches any row there is; the current tag matches.
    EXPECT_EQ(db.send("PATCH", "/categeqp/2", "{}", "If-Match: W/" + changed.header("ETag") + "\r\n").status,
              412);
    // This changes the row again, which is why the current tag is read afresh below before the
    // delete.
    EXPECT_EQ(db.send("PATCH", "/categeqp/2", R"({"GrupoEQP": "A"})", "If-Match: *\r\n").status, 200);
    // With no row under the key, the answer is 404 and not 412, even though "*" could match
    // nothing.
    EXPECT_EQ(db.send("PATCH", "/categeqp/9", R"({"GrupoEQP": "A"})", "If-Match: *\r\n").status, 404);
    const auto current = db.send("GET", "/categeqp/2").header("ETag");
    // If-Match may hold a list, and one matching tag in it is enough.
    EXPECT_EQ(db.send("DELETE", "/categeqp/2", {}, "If-Match: \"x\", " + current + "\r\n").status, 200);
    EXPECT_EQ(db.stored(R"(SELECT count(*) FROM "CategEQP")"), "1");
}

TEST(Writes, OfTwoWritesWithTheSameIfMatchExactlyOneSucceeds) {
    Writable db;
    // Two threads may happen to run one after the other, so the race is repeated to give them more
    // chances to overlap.
    for (int round = 0; round < 10; ++round) {
        // Read again in each round, because the winner of the round before changed the row and
        // with it the tag.
        const auto tag = db.send("GET", "/categeqp/1").header("ETag");
        // Each thread writes only its own element, and the array is read after both joins, so no
        // lock is needed.
        int statuses[2] = {0, 0};
        std::thread writers[2];
        for (int i = 0; i < 2; ++i)
            writers[i] = std::thread([&, i] {
                // Each writer has its own connection, so the two requests can reach the service at
                // the same time. The value is distinct for each writer and round (round 3 sends W6
                // and W7), so whichever wins really changes the row and no write meets the UNIQUE
                // constraint.
                Client client(db.service().port());
                statuses[i] =
                    client
                        .send(request("PATCH", "/categeqp/1", json_headers("If-Match: " + tag + "\r\n"),
                                      R"({"GrupoEQP": "W)" + std::to_string(round * 2 + i) + R"("})"))
                        .status;
            });
        for (auto& writer : writers)
            writer.join();
        // Either writer may win, so the statuses are compared by size: the smaller must be 200 and
        // the larger 412. Two 200s would mean that one write silently overwrote the other.
        EXPECT_EQ(std::min(statuses[0], statuses[1]), 200) << round;
        EXPECT_EQ(std::max(statuses[0], statuses[1]), 412) << round;
    }
}

TEST(Writes, TheWithheldColumnsAreNeitherWrittenNorAnswered) {
    Writable db;
    // The withheld column is refused in the same words as a name the table does not have, so the
    // answer does not reveal that it exists. Its lower-case spelling makes no difference.
    const auto named = db.send("POST", "/pessoafj", R"({"IdPess": 6, "nfe_hostpass": "x"})");
    EXPECT_EQ(named.status, 400);
    EXPECT_NE(named.body.find(R"("nfe_hostpass" is not a column of the resource)"), std::string::npos);
    // A replace leaves them as they are; no answer holds them.
    const auto put = db.send("PUT", "/pessoafj/5", R"({"Nome": "Bia"})");
    EXPECT_EQ(put.body, R"({"idpess":5,"nome":"Bia"})");
    EXPECT_EQ(db.send("GET", "/pessoafj/5").body, put.body);
    // A replace sets nullable columns that are not given to NULL, but a withheld one must be
    // exempt: the client cannot see it and so could not know that it was being erased.
    EXPECT_EQ(db.stored(R"(SELECT "NFe_HostPass" FROM "PessoaFJ")"), "segredo");
}

TEST(Writes, NeedTheirRights) {
    // The reader may only GET and the writer may also POST, though the resource itself takes
    // writes. What is refused below is therefore refused for want of a right.
    Writable db("categeqp", "[Client reader]\nPassword=r3ad-only\nAllow=GET /categeqp\n"
                            "[Client writer]\nPassword=wr1te\nAllow=GET /categeqp, POST /categeqp\n");
    // Sends the same body whatever the method, and returns only the status.
    const auto as = [&db](const char* user, const char* password, std::string_view method,
                          const std::string& target) {
        return db.service()
            .client()
            .send(
                request(method, target,
                        "Authorization: " + basic(user, password) + "\r\nContent-Type: application/json\r\n",
                        R"({"IdCatEQP": 8})"))
            .status;
    };
    EXPECT_EQ(as("reader", "r3ad-only", "POST", "/categeqp"), 403);
    EXPECT_EQ(as("reader", "r3ad-only", "PATCH", "/categeqp/1"), 403);
    EXPECT_EQ(as("reader", "r3ad-only", "GET", "/categeqp/1"), 200);
    EXPECT_EQ(as("writer", "wr1te", "POST", "/categeqp"), 201);
    // Row 8 was just inserted by this same client: a right to POST does not bring a right to PUT.
    EXPECT_EQ(as("writer", "wr1te", "PUT", "/categeqp/8"), 403);
    EXPECT_TRUE(db.service().log().wait_for("write: 127.0.0.1 writer POST /categeqp key 8"));
}

TEST(Writes, TheOverviewAndUnknownNamesNeverTakeWrites) {
    // Two of the three names cannot be used. The service still starts, and reports each of them in
    // its log.
    Writable db("viewnotas001, nada, categeqp");
    EXPECT_TRUE(
        db.service().log().wait_for(R"(Writable: "viewnotas001" cannot take writes; it is left out)"));
    EXPECT_TRUE(db.service().log().wait_for(R"(Writable: "nada" names no resource; it is left out)"));
    const auto a = db.send("POST", "/viewnotas001", "{}");
    // The same empty 200 that a resource not listed in Writable gives to a POST.
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "");
}

TEST(Writes, WithoutTheKeyPostAndPutStoreNothingAndTheLogSaysSoOnce) {
    ServiceWithDatabase db(kTables);
    // Repeated so that a notice logged for each request, and not once for each route, would show
    // up as a second occurrence.
    for (int i = 0; i < 3; ++i) {
        for (const auto& [method, target] :
             {std::pair{"POST", "/categeqp"}, std::pair{"PUT", "/categeqp/1"}}) {
            const auto a =
                db.service().client().send(request(method, target, json_headers(), R"({"IdCatEQP": 5})"));
            EXPECT_EQ(a.status, 200);
            EXPECT_EQ(a.body, "");
            EXPECT_FALSE(a.has("Content-Type"));
        }
    }
    const auto& log = db.service().log();
    EXPECT_TRUE(log.wait_for("POST /categeqp: the write was discarded; the resource takes writes when the "
                             "settings key Writable lists it"));
    // The entry names the route with :id and not the key that was sent.
    EXPECT_TRUE(log.wait_for("PUT /categeqp/:id: the write was discarded"));
    const auto text = log.text();
    // The first and the last occurrence are at the same place, so there is exactly one. The waits
    // above make sure there is one at all; otherwise both searches would give npos and compare
    // equal.
    EXPECT_EQ(text.find("POST /categeqp: the write was discarded"),
              text.rfind("POST /categeqp: the write was discarded"));
    // No route of the writes is there.
    EXPECT_EQ(db.service().client().send(request("PATCH", "/categeqp/1", json_headers(), "{}")).status, 404);
    // Row 1 is in the table, so this 404 means that reading by key is not offered without the
    // setting, not that the row is missing.
    EXPECT_EQ(db.get("/categeqp/1").status, 404);
}

} // namespace
