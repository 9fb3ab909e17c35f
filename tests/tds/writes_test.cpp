// Writes against SQL Server through the real FreeTDS driver and the scripted TDS server, over HTTP: the
// exact statements the server receives (the catalog's description of the table, the transaction, INSERT
// with OUTPUT INSERTED, UPDATE by key, the row read under lock for If-Match), every value a bound parameter,
// the rowversion as the ETag, and the server's refusals answered 409 with its sentence.
#include "tds/tds_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace testing_tds;

// Modelo with an identity key and a rowversion.
tds::Rows modelo_columns(std::vector<tds::Row> rows = {}) {
    using namespace tds;
    // Called without rows this is a result set that has columns but no row, which serves both to
    // describe the table and to play an UPDATE that matched nothing. The order of the columns is
    // the one kOutput asks for.
    return Rows{{{"IdMDL", int_(), false},
                 {"NomeMDL", varchar(60)},
                 {"TipoMDL", tinyint(), false},
                 {"IdCatEQP", int_()},
                 {"Versao", rowversion(), false}},
                std::move(rows)};
}

// What sys.columns says of Modelo's columns (and of PessoaFJ's).
tds::Rows modelo_catalog() {
    using namespace tds;
    // Two text columns, then seven int ones; every row below must give its nine values in this
    // order.
    std::vector<Column> columns;
    for (const auto* name : {"name", "type"})
        columns.push_back({name, nvarchar(128)});
    for (const auto* name :
         {"size", "precision", "scale", "nullable", "has_default", "generated", "rowversion"})
        columns.push_back({name, int_()});
    // The last three flags are has_default, generated and rowversion: IdMDL ends in 0, 1, 0 and
    // Versao in 0, 1, 1, which is why a body naming either is refused, while TipoMDL ends in 1, 0,
    // 0 and stays writable.
    return Rows{columns,
                {{"IdMDL", "int", "4", "10", "0", "0", "0", "1", "0"},
                 {"NomeMDL", "varchar", "60", "0", "0", "1", "0", "0", "0"},
                 {"TipoMDL", "tinyint", "1", "3", "0", "0", "1", "0", "0"},
                 {"IdCatEQP", "int", "4", "10", "0", "1", "0", "0", "0"},
                 {"Versao", "timestamp", "8", "0", "0", "0", "0", "1", "1"},
                 // PessoaFJ's: one answer serves both tables, a column being looked up by its name.
                 {"IdPess", "int", "4", "10", "0", "0", "0", "0", "0"},
                 {"Nome", "varchar", "60", "0", "0", "1", "0", "0", "0"},
                 {"NFe_HostPass", "varchar", "20", "0", "0", "1", "0", "0", "0"}}};
}

// Joins a scripted server to a running service that connects to it, with the answers that the
// tests share. A test adds the answer for its own statement, sends a request and then reads what
// the server received.
class WritesWithTds {
public:
    WritesWithTds()
        : tds_({kDbUser, kDbPassword, kDatabase}),
          service_(sqlserver_settings(loopback(tds_.port())) + "Writable=modelo, pessoafj\n") {
        // Each answer is keyed by a fragment of the statement, so it must be registered before the
        // request that causes that statement.
        tds_.answer("SELECT TOP 0 * FROM [Modelo]", modelo_columns());
        tds_.answer("FROM sys.columns", modelo_catalog());
        tds_.answer("BEGIN TRANSACTION", tds::Count{0});
        tds_.answer("COMMIT TRANSACTION", tds::Count{0});
        // The fragment also matches the guarded form the service sends, "IF @@TRANCOUNT > 0
        // ROLLBACK TRANSACTION".
        tds_.answer("ROLLBACK TRANSACTION", tds::Count{0});
    }
    tds::Server& tds() { return tds_; }
    Answer send(std::string_view method, const std::string& target, std::string_view body,
                std::string_view extra = {}) {
        // extra is pasted into the header block as it stands, so each header in it must end with
        // its own \r\n.
        return service_.client().send(request(
            method, target, auth_header() + "Content-Type: application/json\r\n" + std::string(extra), body));
    }
    // The statements received, without the description of the table, which is read once per connection.
    std::vector<tds::Request> writes() const {
        // The list grows over the whole life of the fixture, so a test that sends a second request
        // counts on from the first one's statements.
        auto all = tds_.requests();
        std::erase_if(all, [](const tds::Request& r) {
            return r.text.find("TOP 0") != std::string::npos ||
                   r.text.find("sys.columns") != std::string::npos;
        });
        return all;
    }
    RunningService& service() { return service_; }

private:
    // Must stay declared before service_: members are built in this order, and the service's
    // settings need the port of a server that already exists. Destruction runs the other way, so
    // the service goes first.
    tds::Server tds_;
    RunningService service_;
};

// Has no space at either end; the expected statements add their own around it.
const char* kOutput = "OUTPUT INSERTED.[IdMDL], INSERTED.[NomeMDL], INSERTED.[TipoMDL], INSERTED.[IdCatEQP], "
                      "INSERTED.[Versao]";

TEST(TdsWrites, InsertSendsTheValuesAsParametersAndAnswersTheOutputRow) {
    WritesWithTds db;
    // The name holds a quote, a bracket and a comment mark, which would break the statement if
    // pasted into its text. The rowversion ending in 07D1 comes back twice: as hexadecimal in the
    // ETag and as base64 in the body.
    db.tds().answer("INSERT INTO [Modelo]",
                    modelo_columns({{"12", "x']--", "2", std::nullopt, "0x00000000000007D1"}}));
    // The members are spelled in mixed case on purpose: "nomemdl" must still reach the column
    // [NomeMDL].
    const auto a = db.send("POST", "/modelo", R"({"nomemdl": "x']--", "TipoMDL": 2, "IdCatEQP": null})");
    ASSERT_EQ(a.status, 201) << a.body;
    EXPECT_EQ(a.header("Location"), "/modelo/12");
    EXPECT_EQ(a.header("ETag"), "\"00000000000007D1\"");
    EXPECT_EQ(a.body,
              R"({"idmdl":12,"nomemdl":"x']--","tipomdl":2,"idcateqp":null,"versao":"AAAAAAAAB9E="})");
    const auto sent = db.writes();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].text, "BEGIN TRANSACTION");
    EXPECT_EQ(sent[1].kind, "sp_executesql");
    EXPECT_EQ(sent[1].text, std::string("INSERT INTO [Modelo] ([NomeMDL], [TipoMDL], [IdCatEQP]) ") +
                                kOutput + " VALUES (@P1, @P2, @P3)");
    ASSERT_EQ(sent[1].params.size(), 3u);
    // The parameter's type follows the value sent, not the column: text goes as nvarchar though
    // NomeMDL is varchar(60), and a number as int though TipoMDL is tinyint.
    EXPECT_EQ(sent[1].params[0].type, "nvarchar(4000)");
    EXPECT_EQ(sent[1].params[0].value, "x']--");
    EXPECT_EQ(sent[1].params[1].type, "int");
    EXPECT_EQ(sent[1].params[1].value, "2");
    // A null keeps its place as @P3 instead of being written into the statement.
    EXPECT_EQ(sent[1].params[2].value, std::nullopt);
    EXPECT_EQ(sent[2].text, "COMMIT TRANSACTION");
    // The table is named to the catalog as a parameter too.
    const auto all = db.tds().requests();
    // Searches the full list, because writes() drops the catalog query.
    const auto catalog = std::find_if(all.begin(), all.end(), [](const tds::Request& r) {
        return r.text.find("sys.columns") != std::string::npos;
    });
    ASSERT_NE(catalog, all.end());
    ASSERT_EQ(catalog->params.size(), 1u);
    EXPECT_EQ(catalog->params[0].value, "[Modelo]");
    // The identity and the rowversion are the table's: a body naming them is refused before anything runs.
    const auto refused = db.send("POST", "/modelo", R"({"IdMDL": 4, "versao": "AA==", "TipoMDL": 1})");
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body,
              R"(The body cannot be written: "IdMDL" is generated by the database; "versao" is generated by )"
              R"(the database)");
    // Still the three statements of the first POST: the refused one did not even begin a
    // transaction.
    EXPECT_EQ(db.writes().size(), 3u);
}

TEST(TdsWrites, PatchWithIfMatchReadsTheRowUnderLockThenUpdatesIt) {
    WritesWithTds db;
    // This answer stays the same for both requests below, so the row read under lock carries 07D1
    // each time: the first tag matches it, the second, 07D0, does not.
    db.tds().answer("WITH (UPDLOCK, HOLDLOCK)",
                    modelo_columns({{"12", "old", "2", "1", "0x00000000000007D1"}}));
    db.tds().answer("UPDATE [Modelo]", modelo_columns({{"12", "new", "2", "1", "0x00000000000007D2"}}));
    const auto a =
        db.send("PATCH", "/modelo/12", R"({"NomeMDL": "new"})", "If-Match: \"00000000000007D1\"\r\n");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.header("ETag"), "\"00000000000007D2\"");
    const auto sent = db.writes();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1].text, "SELECT [IdMDL], [NomeMDL], [TipoMDL], [IdCatEQP], [Versao] FROM [Modelo] WITH "
                            "(UPDLOCK, HOLDLOCK) WHERE [IdMDL] = @P1");
    EXPECT_EQ(sent[2].text,
              std::string("UPDATE [Modelo] SET [NomeMDL] = @P1 ") + kOutput + " WHERE [IdMDL] = @P2");
    // PATCH sets just the member given, and the key takes the parameter after the last value.
    ASSERT_EQ(sent[2].params.size(), 2u);
    EXPECT_EQ(sent[2].params[0].value, "new");
    EXPECT_EQ(sent[2].params[1].value, "12");
    EXPECT_EQ(sent[3].text, "COMMIT TRANSACTION");

    // A stale tag: 412, no UPDATE, the transaction rolled back.
    const auto stale =
        db.send("PUT", "/modelo/12", R"({"TipoMDL": 3})", "If-Match: \"00000000000007D0\"\r\n");
    EXPECT_EQ(stale.status, 412);
    const auto after = db.writes();
    // The four statements of the PATCH plus three: the transaction's start, the locked read at
    // index 5 and the rollback at index 6.
    ASSERT_EQ(after.size(), 7u);
    EXPECT_NE(after[5].text.find("UPDLOCK"), std::string::npos);
    EXPECT_EQ(after[6].text, "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
}

TEST(TdsWrites, PutSetsTheMembersNotGivenToNull) {
    WritesWithTds db;
    db.tds().answer("UPDATE [Modelo]", modelo_columns({{"12", std::nullopt, "3", std::nullopt, "0x01"}}));
    const auto a = db.send("PUT", "/modelo/12", R"({"TipoMDL": 3})");
    ASSERT_EQ(a.status, 200) << a.body;
    const auto sent = db.writes();
    // Without If-Match there is no locked read, so the UPDATE directly follows BEGIN TRANSACTION.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1].text,
              std::string("UPDATE [Modelo] SET [NomeMDL] = @P1, [TipoMDL] = @P2, [IdCatEQP] = @P3 ") +
                  kOutput + " WHERE [IdMDL] = @P4");
    ASSERT_EQ(sent[1].params.size(), 4u);
    EXPECT_EQ(sent[1].params[0].value, std::nullopt);
    EXPECT_EQ(sent[1].params[2].value, std::nullopt);
}

TEST(TdsWrites, NoRowWithTheKeyAnswers404) {
    WritesWithTds db;
    // An UPDATE whose OUTPUT gives no row is how a missing key shows.
    db.tds().answer("UPDATE [Modelo]", modelo_columns());
    EXPECT_EQ(db.send("PATCH", "/modelo/99", R"({"TipoMDL": 3})").status, 404);
    EXPECT_EQ(db.writes().back().text, "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
}

TEST(TdsWrites, RefusalsAnswer409WithTheServersSentenceAndRollBack) {
    struct Case {
        int number;
        const char* message;
    };
    for (const auto& c :
         {Case{547, "The INSERT statement conflicted with the FOREIGN KEY constraint "
                    "\"FK_Modelo_CategEQP\". The conflict occurred in database \"VALDORIM\", "
                    "table \"dbo.CategEQP\", column 'IdCatEQP'."},
          Case{2627, "Violation of UNIQUE KEY constraint 'UQ_Modelo_Nome'. Cannot insert duplicate "
                     "key in object 'dbo.Modelo'. The duplicate key value is (x)."}}) {
        // A new fixture for each case keeps the answers, statements and log of one refusal out of
        // the next.
        WritesWithTds db;
        db.tds().answer("INSERT INTO [Modelo]", tds::Failure{c.number, c.message, 1, 16});
        const auto a = db.send("POST", "/modelo", R"({"NomeMDL": "x", "TipoMDL": 1, "IdCatEQP": 99})");
        EXPECT_EQ(a.status, 409) << c.number;
        // The client gets the server's sentence alone; the SQLSTATE and the native number are
        // looked for in the log.
        EXPECT_EQ(a.body, c.message);
        EXPECT_EQ(db.writes().back().text, "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
        EXPECT_TRUE(db.service().log().wait_for("POST /modelo refused: "));
        EXPECT_TRUE(db.service().log().wait_for("(SQLSTATE 23000, native " + std::to_string(c.number) + ")"));
    }
}

TEST(TdsWrites, TheWithheldColumnsAreNeitherWrittenNorAnswered) {
    using namespace tds;
    WritesWithTds db;
    const std::vector<Column> persons{
        {"IdPess", int_(), false}, {"Nome", varchar(60)}, {"NFe_HostPass", varchar(20)}};
    // The table's description does include NFe_HostPass, so leaving it out is the service's doing.
    db.tds().answer("SELECT TOP 0 * FROM [PessoaFJ]", Rows{persons, {}});
    // The catalog describes them (modelo_catalog); the published columns leave them out.
    db.tds().answer("UPDATE [PessoaFJ]", Rows{{persons[0], persons[1]}, {{"5", "Bia"}}});
    const auto named = db.send("PATCH", "/pessoafj/5", R"({"nfe_hostpass": "x"})");
    EXPECT_EQ(named.status, 400);
    // PUT nulls the members not given, yet must not do so to a withheld column: the single SET
    // below shows that NFe_HostPass keeps its value.
    const auto a = db.send("PUT", "/pessoafj/5", R"({"Nome": "Bia"})");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.body, R"({"idpess":5,"nome":"Bia"})");
    int statements = 0;
    for (const auto& sent : db.tds().requests()) {
        // The catalog query needs no exclusion here, since it names the table in a parameter and
        // not in its text.
        if (sent.text.find("[PessoaFJ]") == std::string::npos || sent.text.find("TOP 0") != std::string::npos)
            continue;
        ++statements;
        EXPECT_EQ(sent.text, "UPDATE [PessoaFJ] SET [Nome] = @P1 OUTPUT INSERTED.[IdPess], INSERTED.[Nome] "
                             "WHERE [IdPess] = @P2");
    }
    // Guards against a loop that matched nothing, and shows that the refused PATCH sent no UPDATE.
    EXPECT_EQ(statements, 1);
}

} // namespace
