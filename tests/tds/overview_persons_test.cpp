// The invoice overview and the persons against SQL Server, through the real FreeTDS driver and the scripted
// TDS server, over HTTP: the overview's distinct, ordered selection over its join as the server receives
// it, and the persons' list that never names the two password columns.
#include "resources/invoice_row.h"
#include "resources/model.h"
#include "tds/tds_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_tds;

// The overview's selection, as T-SQL. GNT and Saída are named without a table: which of the joined
// tables holds them differs between ERP installations, and the server resolves them.
const std::string kOverview =
    "SELECT DISTINCT TOP 500 * FROM (SELECT [Notas].[IdNota] AS [IdNota], [Notas].[NotaNº] AS [NotaNº], "
    "[Notas].[Série] AS [Série], [PessoaFJ].[IdPess] AS [IdPess], [PessoaFJ].[MARCA] AS [MARCA], "
    "[PessoaFJ].[Razão] AS [Razão], [PessoaFJ].[TipoPJ] AS [TipoPJ], [PessoaFJ].[ESTADO] AS [ESTADO], "
    "[Notas].[CriouNF] AS [CriouNF], [Notas].[Emissão] AS [Emissão], [Notas].[Cancelada] AS [Cancelada], "
    "[Notas].[Imprimiu] AS [Imprimiu], [Notas].[LiberaTOTAIS] AS [LiberaTOTAIS], [PessoaFJ].[IdGrupo] AS "
    "[IdGrupo], "
    "[NatFiscal].[Código] AS [Código], [Notas].[TotalNF] AS [TotalNF], [Notas].[TotalRemessa] AS "
    "[TotalRemessa], "
    "[Notas].[TotalIcms] AS [TotalIcms], [Notas].[TotalIpi] AS [TotalIpi], [Notas].[NFe_chave] AS "
    "[NFe_chave], "
    "[Notas].[NFe_Status] AS [NFe_Status], [Notas].[RespNF] AS [RespNF], [Notas].[ListaLivroNF] AS "
    "[ListaLivroNF], "
    "[Notas].[NFe_NumProtocolo] AS [NFe_NumProtocolo], [NatFiscal].[CodNatF] AS [CodNatF], "
    "RTRIM(CONVERT(nvarchar(30), ([GNT] + CASE WHEN [Saída] = 1 THEN 4 ELSE 0 END)) + '.' "
    "+ "
    "RTRIM(CONVERT(nvarchar(30), [NatFiscal].[Código]))) AS [CFOP], "
    "CASE WHEN [Notas].[Cancelada] = 1 THEN N'Sim' END AS [NF_Cancelou], "
    "CASE WHEN [Notas].[Imprimiu] = 1 THEN N'Sim' END AS [NF_Imprimiu] "
    "FROM [Notas] INNER JOIN [PessoaFJ] ON [Notas].[IdPess] = [PessoaFJ].[IdPess] "
    "INNER JOIN [Estados] ON [PessoaFJ].[ESTADO] = [Estados].[Estado] "
    "INNER JOIN [NatFiscal] ON [Notas].[CodNat] = [NatFiscal].[CodNatF]) AS [ViewNotas001]";

// One invoice as SQL Server describes and sends it, the columns typed as in the ERP's tables.
tds::Rows invoice() {
    using namespace tds;
    // Values are matched to columns by position, so both lists follow the order of the selection
    // in kOverview. The scripted server computes nothing, so the last three values are written as
    // the expressions would give them. CFOP joins a digit, a dot and Código: GNT 1 plus 4 for
    // Saída 1 gives 5, hence "5.102", and its width of 61 is 30 + 1 + 30. Cancelada 0 meets a CASE
    // without ELSE, hence NULL, while Imprimiu 1 gives "Sim".
    return Rows{{{"IdNota", int_(), false},
                 {"NotaNº", varchar(9), false},
                 {"Série", float_(), false},
                 {"IdPess", int_()},
                 {"MARCA", varchar(30)},
                 {"Razão", varchar(60)},
                 {"TipoPJ", smallint()},
                 {"ESTADO", char_(2)},
                 {"CriouNF", datetime(), false},
                 {"Emissão", datetime()},
                 {"Cancelada", bit(), false},
                 {"Imprimiu", bit(), false},
                 {"LiberaTOTAIS", bit(), false},
                 {"IdGrupo", int_()},
                 {"Código", char_(5)},
                 {"TotalNF", money()},
                 {"TotalRemessa", money()},
                 {"TotalIcms", money()},
                 {"TotalIpi", money()},
                 {"NFe_chave", varchar(44)},
                 {"NFe_Status", int_()},
                 {"RespNF", varchar(30)},
                 {"ListaLivroNF", bit(), false},
                 {"NFe_NumProtocolo", varchar(20)},
                 {"CodNatF", int_()},
                 {"CFOP", nvarchar(61)},
                 {"NF_Cancelou", nvarchar(3)},
                 {"NF_Imprimiu", nvarchar(3)}},
                {{"1",
                  "000123",
                  "1",
                  "7",
                  "ACME",
                  "Acme Indústria Ltda",
                  "1",
                  "SP",
                  "2024-03-05 10:00:00",
                  "2024-03-05 14:07:09.123",
                  "0",
                  "1",
                  "1",
                  "3",
                  "102",
                  "1500.5",
                  "0",
                  "270.09",
                  "10.0",
                  "35240312345678000199550010000001231000001234",
                  "100",
                  "maria",
                  "1",
                  "135240000000001",
                  "102",
                  "5.102",
                  std::nullopt,
                  "Sim"}}};
}

// The request has no filter, so the statement needs no parameters and goes as a plain batch. The
// ORDER BY follows the derived table, on the same level as DISTINCT TOP 500, so it decides which
// 500 rows are kept and not just how they are shown.
TEST(TdsInvoiceOverview, DistinctTopOrderedSelectionOverTheJoin) {
    ServiceWithTds db;
    db.tds().answer("FROM [Notas]", invoice());
    const auto a = db.get("/viewnotas001");
    EXPECT_EQ(a.status, 200);
    // The same row as the SQLite backend gives for the same invoice.
    EXPECT_EQ(a.body, testing_resources::kInvoice123Json);
    const auto requests = db.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, "batch");
    EXPECT_EQ(requests[0].text, kOverview + " ORDER BY [NotaNº] DESC");
}

// The query string decodes to CFOP=5.*, NF_Cancelou=*, Razão=acme indústria ltda and razao=x. The
// last name lacks the accent, matches no column and adds no condition. The scripted server returns
// the invoice whatever the filter says, so what is tested here is the statement and its
// parameters, not the selection of rows.
TEST(TdsInvoiceOverview, FiltersOnJoinedAndComputedColumnsAreParameters) {
    ServiceWithTds db;
    db.tds().answer("FROM [Notas]", invoice());
    EXPECT_EQ(
        db.get("/viewnotas001?CFOP=5.*&NF_Cancelou=*&Raz%C3%A3o=acme%20ind%C3%BAstria%20ltda&razao=x").status,
        200);
    const auto requests = db.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].kind, "sp_executesql");
    // The conditions come in the order of the selection's columns, not of the query string: Razão
    // first, although it was given third. A value with a star becomes LIKE, one without becomes an
    // equality. The WHERE stands outside the derived table because T-SQL cannot use a column alias
    // such as CFOP in the WHERE of the same SELECT that defines it.
    EXPECT_EQ(
        requests[0].text,
        kOverview +
            " WHERE [Razão] = @P1 AND [CFOP] LIKE @P2 AND [NF_Cancelou] LIKE @P3 ORDER BY [NotaNº] DESC");
    ASSERT_EQ(requests[0].params.size(), 3u);
    // The filter value is upper-cased beyond ASCII as well: ú, bytes C3 BA, becomes Ú, bytes C3
    // 9A.
    EXPECT_EQ(requests[0].params[0].value, "ACME IND\xC3\x9ASTRIA LTDA");
    EXPECT_EQ(requests[0].params[1].value, "5.%");
    // A star alone becomes "%". LIKE is not true for NULL, so on a real server this keeps the rows
    // where NF_Cancelou has a value, that is the cancelled invoices.
    EXPECT_EQ(requests[0].params[2].value, "%");
    // The declared type does not follow the length of the value: the single character "%" and the
    // 19 characters of the name are both nvarchar(4000).
    for (const auto& p : requests[0].params)
        EXPECT_EQ(p.type, "nvarchar(4000)");
}

// Without a star the same column is compared with "=", and the code is passed on as the text
// "5.102".
TEST(TdsInvoiceOverview, CodeFilterComparesTheComputedColumn) {
    ServiceWithTds db;
    db.tds().answer("FROM [Notas]", invoice());
    const auto a = db.get("/viewnotas001?CFOP=5.102");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, testing_resources::kInvoice123Json);
    const auto requests = db.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, kOverview + " WHERE [CFOP] = @P1 ORDER BY [NotaNº] DESC");
    ASSERT_EQ(requests[0].params.size(), 1u);
    EXPECT_EQ(requests[0].params[0].value, "5.102");
}

// A schema where Saída is in none of the joined tables, or in two: the server's own refusal is the
// logged cause, and the client gets the failed list's 500.
TEST(TdsInvoiceOverview, DirectionMissingOrAmbiguousIsTheServersRefusal) {
    for (const auto& failure : {tds::Failure{207, "Invalid column name 'Saída'."},
                                tds::Failure{209, "Ambiguous column name 'Saída'."}}) {
        // A new service and server for each failure keep the log and the scripted answer of one
        // case out of the other.
        ServiceWithTds db;
        db.tds().answer("FROM [Notas]", failure);
        EXPECT_EQ(db.get("/viewnotas001").status, 500) << failure.message;
        // The operator reads the server's refusal, with its error number, in the log.
        const std::string log = db.service().log().text();
        EXPECT_NE(log.find(std::string("error: list of ViewNotas001 failed: ") + failure.message),
                  std::string::npos)
            << log;
        // The number is checked apart from the message because it is what tells a missing column,
        // 207, from an ambiguous one, 209.
        EXPECT_NE(log.find("native " + std::to_string(failure.number) + ")"), std::string::npos) << log;
    }
}

TEST(TdsInvoiceOverview, DeleteIsRefusedWithoutAStatement) {
    ServiceWithTds db;
    const auto a = db.del("/viewnotas001/1");
    // This view has no delete statement, so the failure arises while preparing and is answered as
    // a failed delete, 400, with the cause appended to the fixed text.
    EXPECT_EQ(a.status, 400);
    EXPECT_EQ(a.body, "Erro ao excluir ViewNotas001:no SQL statement to prepare");
    EXPECT_TRUE(db.requests().empty());
    EXPECT_EQ(db.tds().logins().size(), 1u); // the connection was opened all the same
}

// A list that leaves columns out takes two statements. TOP 0 returns the table's column names
// without rows; the two password columns are dropped from those seven, and the second statement
// names the five that remain, in table order. Since it does not use a star, the password values
// never leave the server.
TEST(TdsPersons, ListNamesEveryColumnButThePasswords) {
    ServiceWithTds db;
    using namespace tds;
    // The table as the server describes it, passwords included; then the rows of the columns listed.
    db.tds().answer("SELECT TOP 0 * FROM [PessoaFJ]", Rows{{{"IdPess", int_(), false},
                                                            {"CNPJ", varchar(18)},
                                                            {"Razão", varchar(60)},
                                                            {"NFe_HostPass", varchar(30)},
                                                            {"ESTADO", char_(2)},
                                                            {"NFe_CertificadoPass", varchar(60)},
                                                            {"ObsFJ", tds::text()}},
                                                           {}});
    // The TOP 0 statement contains this key too, so the narrower key is registered before it. The
    // second statement names its columns and can match just this one.
    db.tds().answer("FROM [PessoaFJ]",
                    Rows{{{"IdPess", int_(), false},
                          {"CNPJ", varchar(18)},
                          {"Razão", varchar(60)},
                          {"ESTADO", char_(2)},
                          {"ObsFJ", tds::text()}},
                         {{"7", "12.345.678/0001-99", "Acme Indústria Ltda", "SP", std::nullopt}}});
    const auto a = db.get("/pessoafj?CNPJ=12.345.678/0001-99");
    EXPECT_EQ(a.status, 200);
    // Column names are lower-cased, the slash and the non-ASCII letters are escaped, and a NULL
    // column stays in the object as null.
    EXPECT_EQ(a.body, R"([{"idpess":7,"cnpj":"12.345.678\/0001-99","raz\u00E3o":"Acme Ind\u00FAstria Ltda",)"
                      R"("estado":"SP","obsfj":null}])");
    const auto requests = db.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].text, "SELECT TOP 0 * FROM [PessoaFJ]");
    EXPECT_EQ(
        requests[1].text,
        "SELECT TOP 500 [IdPess], [CNPJ], [Razão], [ESTADO], [ObsFJ] FROM [PessoaFJ] WHERE [CNPJ] = @P1");
    // The value keeps its dots, slash and dash on the way from the URL to the parameter.
    EXPECT_EQ(requests[1].params.at(0).value, "12.345.678/0001-99");
}

// The key comes from the path as text, is sent as an int parameter and returns in the answer as
// the string "42", under the column's own spelling instead of the lower case that lists use. The
// single request shows that deleting does not ask for the table's columns first.
TEST(TdsPersons, DeleteByIntKey) {
    ServiceWithTds db;
    db.tds().answer("DELETE FROM [PessoaFJ]", tds::Count{1});
    const auto a = db.del("/pessoafj/42");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, R"({"IdPess":"42"})");
    const auto requests = db.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, "DELETE FROM [PessoaFJ] WHERE [IdPess] = @P1");
    EXPECT_EQ(requests[0].params.at(0).type, "int");
    EXPECT_EQ(requests[0].params.at(0).value, "42");
}

} // namespace
