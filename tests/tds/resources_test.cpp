// The four table resources against SQL Server, through the real FreeTDS driver and the scripted TDS
// server, over HTTP: the exact statements the server receives, filter values only as nvarchar
// parameters, the rows as JSON, and deletes by an int parameter, including the server's refusal.
#include "tds/tds_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace testing_tds;

// Drives the list, filter and delete tests from one table of cases, so the same checks run on each
// resource. Every case gets a new scripted server and service, which keeps the count of received
// requests to that case alone. A test first scripts the answer to a fragment of SQL, then sends
// the HTTP request, and last compares both the reply and what the server recorded. The remaining
// tests use single resources for a refused delete, a malformed key and parallel clients.
struct ResourceCase {
    const char* path;
    const char* table;
    // Spelled as in the database: the DELETE statement and its JSON answer use it unchanged, while
    // list answers rename the columns.
    const char* key;
    tds::Rows rows;
    const char* json;
    // A list with filters: the query, the statement the server must receive and the parameter values.
    const char* query;
    // A value with "*" is compared by LIKE and one without by "=". The placeholders are numbered
    // in the order of this text.
    const char* filtered;
    // values[i] belongs to @P(i+1), as UTF-8 after the service has decoded it, put it in upper
    // case and turned "*" into "%".
    std::vector<std::string> values;
};

std::vector<ResourceCase> resources() {
    using namespace tds;
    // In the first case d'%C3%A1vila* decodes to d'ávila*, becomes D'ÁVILA% and is compared by
    // LIKE; the second grupoeqp is the same filter in another case and is ignored. In the Modelo
    // case the quote and the DROP TABLE have to arrive as plain data. In the Bancos case the text
    // "[1, 2]" is itself JSON and goes out as an array, and DARF_Code can be filtered on although
    // the scripted rows have no such column.
    return {
        {"/categeqp",
         "CategEQP",
         "IdCatEQP",
         Rows{{{"IdCatEQP", int_(), false}, {"GrupoEQP", varchar(40)}},
              {{"1", "IMPRESSORA"}, {"2", std::nullopt}}},
         R"([{"idcateqp":1,"grupoeqp":"IMPRESSORA"},{"idcateqp":2,"grupoeqp":null}])",
         "?GrupoEQP=d'%C3%A1vila*&grupoeqp=ignored",
         "SELECT TOP 500 * FROM [CategEQP] WHERE [GrupoEQP] LIKE @P1",
         {"D'\xC3\x81VILA%"}},
        {"/modelo",
         "Modelo",
         "IdMDL",
         Rows{{{"IdMDL", int_(), false},
               {"OrdemMDL", tinyint()},
               {"NomeMDL", varchar(60)},
               {"TipoMDL", tinyint()},
               {"IdCatEQP", int_()}},
              {{"11", "2", "ThinkPad T14", "1", "2"}}},
         R"([{"idmdl":11,"ordemmdl":2,"nomemdl":"ThinkPad T14","tipomdl":1,"idcateqp":2}])",
         "?NomeMDL=x'%5D;%20DROP%20TABLE%20Modelo--",
         "SELECT TOP 500 * FROM [Modelo] WHERE [NomeMDL] = @P1",
         {"X']; DROP TABLE MODELO--"}},
        {"/bairros",
         "Bairros",
         "IdBairro",
         Rows{{{"BAI_NU_SEQUENCIAL", int_()},
               {"UFE_SG", char_(2)},
               {"LOC_NU_SEQUENCIAL", int_()},
               {"BAI_NO", varchar(72)},
               {"BAI_NO_ABREV", varchar(36)},
               {"NUM_DISTRITO", int_()},
               {"NOME_DISTRITO", varchar(50)},
               {"ZONA_DISTRITO", varchar(20)},
               {"IdBairro", int_(), false}},
              {{"1001", "SP", "1", "Centro", "Ctr", "1", std::nullopt, "Urbana", "1001"}}},
         R"([{"baiNuSequencial":1001,"ufeSg":"SP","locNuSequencial":1,"baiNo":"Centro","baiNoAbrev":"Ctr",)"
         R"("numDistrito":1,"nomeDistrito":null,"zonaDistrito":"Urbana","idbairro":1001}])",
         // Conditions follow the filter table's order, not the query's; an empty value compares with ''.
         "?ZONA_DISTRITO=&BAI_NO=vila*mar*&UFE_SG=sp&BAI_NO_ABREV=50%25",
         "SELECT TOP 500 * FROM [Bairros] WHERE [UFE_SG] = @P1 AND [BAI_NO] LIKE @P2 AND [BAI_NO_ABREV] = "
         "@P3 "
         "AND [ZONA_DISTRITO] = @P4",
         {"SP", "VILA%MAR%", "50%", ""}},
        {"/bancos",
         "Bancos",
         "IdBanco",
         Rows{{{"IdBanco", int_(), false},
               {"Banco", char_(3)},
               {"NomeBanco", varchar(60)},
               {"Agência", varchar(10)},
               {"Rateio", bit(), false},
               {"Obs", tds::text()},
               {"SaldoConta", real()}},
              {{"3", "341", "ITA\xC3\x9A UNIBANCO", "0001", "0", "[1, 2]", "1500.25"}}},
         R"([{"idbanco":3,"banco":"341","nomebanco":"ITA\u00DA UNIBANCO","ag\u00EAncia":"0001","rateio":false,)"
         R"("obs":[1,2],"saldoconta":1500.25}])",
         "?Ag%C3%AAncia=0001&NomeBanco=ita%C3%BA*&DARF_Code=5952",
         "SELECT TOP 500 * FROM [Bancos] WHERE [NomeBanco] LIKE @P1 AND [Agência] = @P2 AND [DARF_Code] = "
         "@P3",
         {"ITA\xC3\x9A%", "0001", "5952"}},
    };
}

TEST(TdsResources, ListWithoutFiltersRunsTheBoundedSelection) {
    for (const auto& r : resources()) {
        ServiceWithTds db;
        // The fragment is enough for the server to recognise the full SELECT.
        db.tds().answer(std::string("FROM [") + r.table + "]", r.rows);
        const auto a = db.get(r.path);
        EXPECT_EQ(a.status, 200) << r.path;
        EXPECT_EQ(a.header("Content-Type"), "application/json; charset=UTF-8");
        EXPECT_EQ(a.body, r.json) << r.path;
        const auto requests = db.requests();
        // An assertion that stops the test, since requests[0] is read next and an empty list has
        // no such element.
        ASSERT_EQ(requests.size(), 1u) << r.path;
        // Without values to bind, the statement goes as a plain batch and not as a procedure call.
        EXPECT_EQ(requests[0].kind, "batch");
        EXPECT_EQ(requests[0].text, std::string("SELECT TOP 500 * FROM [") + r.table + "]");
        EXPECT_TRUE(requests[0].params.empty());
    }
}

TEST(TdsResources, FilterValuesTravelOnlyAsNvarcharParameters) {
    for (const auto& r : resources()) {
        ServiceWithTds db;
        db.tds().answer(std::string("FROM [") + r.table + "]", r.rows);
        const auto a = db.get(std::string(r.path) + r.query);
        EXPECT_EQ(a.status, 200) << r.path;
        const auto requests = db.requests();
        ASSERT_EQ(requests.size(), 1u) << r.path;
        const auto& sent = requests[0];
        EXPECT_EQ(sent.kind, "sp_executesql") << r.path;
        EXPECT_EQ(sent.text, r.filtered) << r.path;
        // Rebuilds the declaration text the driver is expected to send; two values give "@P1
        // NVARCHAR(4000),@P2 NVARCHAR(4000)".
        std::string declarations;
        for (std::size_t i = 0; i < r.values.size(); ++i)
            declarations += (i == 0 ? "@P" : ",@P") + std::to_string(i + 1) + " NVARCHAR(4000)";
        EXPECT_EQ(sent.declarations, declarations) << r.path;
        ASSERT_EQ(sent.params.size(), r.values.size()) << r.path;
        for (std::size_t i = 0; i < r.values.size(); ++i) {
            EXPECT_EQ(sent.params[i].type, "nvarchar(4000)") << r.path << " @P" << i + 1;
            // The received value is optional, so a NULL would not equal "": the empty filter of
            // Bairros has to arrive as an empty string.
            EXPECT_EQ(sent.params[i].value, r.values[i]) << r.path << " @P" << i + 1;
            // An empty string is found at position 0 of any text, so the search below would fail
            // for it without meaning anything.
            if (!r.values[i].empty()) {
                EXPECT_EQ(sent.text.find(r.values[i]), std::string::npos)
                    << "value in the statement: " << r.values[i];
            }
        }
    }
}

TEST(TdsResources, DeleteByIntKeyWhetherOrNotARowMatches) {
    for (const auto& r : resources()) {
        // The count of deleted rows, one or none, must make no difference to the answer.
        for (const std::int64_t matched : {1, 0}) {
            ServiceWithTds db;
            db.tds().answer(std::string("DELETE FROM [") + r.table + "]", tds::Count{matched});
            // Hexadecimal is accepted as a key: 0x1F is 1 * 16 + 15 = 31, and both the answer and
            // the parameter carry the decimal form.
            const auto a = db.del(std::string(r.path) + "/0x1F");
            EXPECT_EQ(a.status, 200) << r.path << " " << a.body;
            EXPECT_EQ(a.body, std::string(R"({")") + r.key + R"(":"31"})");
            const auto requests = db.requests();
            ASSERT_EQ(requests.size(), 1u) << r.path;
            EXPECT_EQ(requests[0].kind, "sp_executesql");
            EXPECT_EQ(requests[0].text,
                      std::string("DELETE FROM [") + r.table + "] WHERE [" + r.key + "] = @P1");
            // The key is bound as an integer, unlike filter values, which travel as text.
            EXPECT_EQ(requests[0].declarations, "@P1 INT");
            ASSERT_EQ(requests[0].params.size(), 1u);
            EXPECT_EQ(requests[0].params[0].type, "int");
            EXPECT_EQ(requests[0].params[0].value, "31");
        }
    }
}

TEST(TdsResources, RefusedDeleteAnswers400WithTheServersMessage) {
    ServiceWithTds db;
    const std::string message =
        "The DELETE statement conflicted with the REFERENCE constraint \"FK_Modelo_CategEQP\". "
        "The conflict occurred in database \"VALDORIM\", table \"dbo.Modelo\", column 'IdCatEQP'.";
    db.tds().answer("DELETE FROM [CategEQP]", tds::Failure{547, message, 0, 16});
    const auto a = db.del("/categeqp/1");
    EXPECT_EQ(a.status, 400);
    // Equality over the whole body shows that the server's text arrives complete, with nothing
    // from the driver around it.
    EXPECT_EQ(a.body, "Erro ao excluir CategEQP:" + message);
}

// No answer is scripted because none is needed: the key is converted before a statement is sent,
// and the empty request list proves it.
TEST(TdsResources, KeyThatIsNoIntegerNeverReachesTheServer) {
    ServiceWithTds db;
    const auto a = db.del("/bairros/abc");
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body, "'abc' is not a valid integer value for Integer type");
    EXPECT_TRUE(db.requests().empty());
}

TEST(TdsResources, ConcurrentRequestsEachWorkOnTheirOwnConnection) {
    ServiceWithTds db;
    // Copied, not held by reference, because the vector that resources() returns is gone after
    // this line.
    const auto categories = resources().front();
    db.tds().answer("FROM [CategEQP]", categories.rows);
    constexpr int kClients = 8, kRequests = 5;
    // Sized before the threads start and not resized later. Each thread appends only to its own
    // inner vector, so no lock is needed.
    std::vector<std::vector<Answer>> answers(kClients);
    {
        // The threads join when this block ends, so the answers are complete before they are read
        // below.
        std::vector<std::jthread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                for (int r = 0; r < kRequests; ++r)
                    answers[static_cast<std::size_t>(c)].push_back(db.get("/categeqp"));
            });
    }
    for (const auto& client : answers)
        for (const auto& a : client)
            EXPECT_EQ(a.body, categories.json);
    // Connections are reused between requests, never shared: at most one per concurrent client.
    EXPECT_GE(db.tds().connections(), 1);
    // Fewer than eight is fine, since a client that starts late may take over a connection another
    // has finished with.
    EXPECT_LE(db.tds().connections(), kClients);
}

} // namespace
