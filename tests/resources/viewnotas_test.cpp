// The invoice overview over HTTP: the join, the 28 columns with their computed ones, DISTINCT, the
// ordering before the row bound, and its filters, the computed ones included. ERP installations keep the
// invoice's direction (Saída) in Notas or in NatFiscal; the overview must read it from either, and the
// database refuses it only where the name is missing or ambiguous.
#include "resources/invoice_row.h"
#include "support/resource_fixture.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace {

using namespace testing_resources;

// Saída in Notas, GNT in Estados.
constexpr const char* kSchema = R"(
CREATE TABLE "Estados" ("IdEstado" int PRIMARY KEY, "Estado" char(2), "NomeEstado" varchar(40), "GNT" tinyint);
CREATE TABLE "NatFiscal" ("IdNat" int PRIMARY KEY, "CodNatF" int, "Código" char(5), "Descricao" varchar(60));
CREATE TABLE "PessoaFJ" ("IdPess" int PRIMARY KEY, "MARCA" varchar(30), "Razão" varchar(60), "TipoPJ" smallint,
  "ESTADO" char(2), "IdGrupo" int, "NFe_HostPass" varchar(30));
CREATE TABLE "Notas" ("IdNota" int PRIMARY KEY, "NotaNº" varchar(9), "Série" float, "IdPess" int, "CriouNF" datetime,
  "Emissão" datetime, "Cancelada" bit, "Imprimiu" bit, "LiberaTOTAIS" bit, "TotalNF" money, "TotalRemessa" money,
  "TotalIcms" money, "TotalIpi" money, "NFe_chave" varchar(44), "NFe_Status" int, "RespNF" varchar(30),
  "ListaLivroNF" bit, "NFe_NumProtocolo" varchar(20), "CodNat" int, "Saída" bit);
INSERT INTO "Estados" VALUES (1, 'SP', 'São Paulo', 1), (2, 'RJ', 'Rio de Janeiro', 2), (3, 'EX', 'Exterior', NULL);
INSERT INTO "NatFiscal" VALUES (1, 102, '102  ', 'Venda'), (2, 202, '202', 'Devolução'), (3, 949, NULL, 'Outras'),
  (4, 102, '102  ', 'Venda');  -- the same nature twice: the join doubles its invoices
INSERT INTO "PessoaFJ" VALUES (7, 'ACME', 'Acme Indústria Ltda', 1, 'SP', 3, 'segredo'),
  (8, 'BETA', 'Beta Comércio', 2, 'RJ', 4, 'segredo'), (9, 'GAMA', 'Gama Export', 2, 'EX', 4, NULL),
  (10, 'SEMUF', 'Sem Estado', 1, 'XX', 1, NULL);
INSERT INTO "Notas" VALUES
  (1, '000123', 1, 7, '2024-03-05 10:00:00', '2024-03-05 14:07:09.123', 0, 1, 1, 1500.5, 0, 270.09, 10.0,
   '35240312345678000199550010000001231000001234', 100, 'maria', 1, '135240000000001', 102, 1),
  (2, '000124', 1, 8, '2024-03-06 10:00:00', '2024-03-06 10:00:00', 1, 0, 0, 99.9, 0, 0, 0, NULL, 101, 'joao', 0,
   NULL, 202, 0),
  (3, '000125', 1, 9, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 949, 1),
  (4, '000126', 1, 99, NULL, NULL, 0, 0, 0, 1, 0, 0, 0, NULL, NULL, NULL, 0, NULL, 102, 1),  -- no such party
  (5, '000127', 1, 10, NULL, NULL, 0, 0, 0, 1, 0, 0, 0, NULL, NULL, NULL, 0, NULL, 102, 1),  -- party without state
  (6, '000128', 1, 7, NULL, NULL, 0, 0, 0, 1, 0, 0, 0, NULL, NULL, NULL, 0, NULL, 555, 1);   -- no such nature
)";

// The direction kept with the natures instead (sales 102 and 949 outgoing, return 202 incoming: what the
// invoices above carry), and the invoices' own column taken away.
constexpr const char* kDirectionInNatures = R"(
ALTER TABLE "NatFiscal" ADD COLUMN "Saída" bit;
UPDATE "NatFiscal" SET "Saída" = CASE "CodNatF" WHEN 202 THEN 0 ELSE 1 END;
)";
constexpr const char* kInvoicesWithoutDirection = R"(ALTER TABLE "Notas" DROP COLUMN "Saída";)";

enum class Direction { InInvoices, InNatures };

std::string schema(Direction direction) {
    std::string script = kSchema;
    if (direction == Direction::InNatures) script = script + kDirectionInNatures + kInvoicesWithoutDirection;
    return script;
}

// The two layouts found in ERP installations, each behind its own running service.
struct Layouts {
    ServiceWithDatabase in_invoices{schema(Direction::InInvoices).c_str()};
    ServiceWithDatabase in_natures{schema(Direction::InNatures).c_str()};

    template <typename F> void each(F check) {
        {
            SCOPED_TRACE("Sa\u00EDda in Notas");
            check(in_invoices);
        }
        {
            SCOPED_TRACE("Sa\u00EDda in NatFiscal");
            check(in_natures);
        }
    }
};

std::vector<std::string> numbers(const Answer& answer) {
    std::vector<std::string> result;
    if (answer.status == 404) return result;
    EXPECT_EQ(answer.status, 200) << answer.body;
    const auto rows = boost::json::parse(answer.body);
    for (const auto& row : rows.as_array())
        result.emplace_back(row.at("notan\xC2\xBA").as_string());
    return result;
}

using Numbers = std::vector<std::string>;

TEST(InvoiceOverview, RowsHoldTheJoinedAndComputedColumnsInOrder) {
    Layouts layouts;
    layouts.each([](ServiceWithDatabase& db) {
        const auto a = db.get("/viewnotas001?NotaN%C2%BA=000123");
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, testing_resources::kInvoice123Json);
    });
}

TEST(InvoiceOverview, JoinDropsInvoicesWithoutPartyStateOrNatureAndDistinctRemovesDoubles) {
    Layouts layouts;
    layouts.each([](ServiceWithDatabase& db) {
        // Newest number first; 000123 once although its nature is listed twice.
        EXPECT_EQ(numbers(db.get("/viewnotas001")), (Numbers{"000125", "000124", "000123"}));
    });
}

// Pages keep the overview's own order and its distinct rows; the count is of distinct rows too.
TEST(InvoiceOverview, PagesInItsOwnOrder) {
    Layouts layouts;
    layouts.each([](ServiceWithDatabase& db) {
        const auto first = db.get("/viewnotas001?$top=2&$count=true");
        EXPECT_EQ(numbers(first), (Numbers{"000125", "000124"}));
        EXPECT_EQ(first.header("X-Total-Count"), "3");
        const auto link = first.header("Link");
        ASSERT_TRUE(link.starts_with("</viewnotas001?$top=2&$count=true&$skiptoken=")) << link;
        const auto last = db.get(link.substr(1, link.find('>') - 1));
        EXPECT_EQ(numbers(last), (Numbers{"000123"}));
        EXPECT_EQ(last.header("X-Total-Count"), "3");
        EXPECT_FALSE(last.has("Link"));
        EXPECT_EQ(numbers(db.get("/viewnotas001?$top=2&$count=true&$skip=2")), (Numbers{"000123"}));
        const auto chosen = db.get("/viewnotas001?$select=NotaN%C2%BA,cfop&$orderby=notan%C2%BA");
        EXPECT_EQ(chosen.body,
                  R"([{"notan\u00BA":"000123","cfop":"5.102"},{"notan\u00BA":"000124","cfop":"2.202"},)"
                  R"({"notan\u00BA":"000125","cfop":null}])");
    });
}

// The overview's computed text columns take the text functions as its other text columns do.
TEST(InvoiceOverview, TextFunctionsOnComputedColumns) {
    Layouts layouts;
    layouts.each([](ServiceWithDatabase& db) {
        EXPECT_EQ(numbers(db.get("/viewnotas001?$filter=startswith(CFOP,'5.1')")), (Numbers{"000123"}));
        EXPECT_EQ(numbers(db.get("/viewnotas001?$filter=contains(CFOP,'.20')")), (Numbers{"000124"}));
        EXPECT_EQ(numbers(db.get("/viewnotas001?$filter=startswith(NF_Cancelou,'s')")), (Numbers{"000124"}));
        EXPECT_EQ(numbers(db.get("/viewnotas001?$filter=contains(NF_Imprimiu,'IM')")), (Numbers{"000123"}));
    });
}

TEST(InvoiceOverview, DeleteIsRefusedAndChangesNothing) {
    Layouts layouts;
    layouts.each([](ServiceWithDatabase& db) {
        for (const char* target : {"/viewnotas001/1", "/viewnotas001/abc"}) {
            const auto a = db.del(target);
            EXPECT_EQ(a.status, 400) << target;
            EXPECT_EQ(a.body, "Erro ao excluir ViewNotas001:no SQL statement to prepare") << target;
        }
        EXPECT_EQ(numbers(db.get("/viewnotas001")), (Numbers{"000125", "000124", "000123"}));
    });
}

// Where GNT or Saída is in none of the joined tables, or in two of them, the database's own refusal is
// the logged cause, and the client gets the failed list's 500 (never a code computed from a name that
// the database took for something else).
TEST(InvoiceOverview, NameMissingOrAmbiguousIsTheDatabasesRefusal) {
    const std::string without_state_group = R"(ALTER TABLE "Estados" DROP COLUMN "GNT";)";
    const struct {
        std::string change;
        const char* message;
    } cases[] = {{kInvoicesWithoutDirection, "no such column: Sa\u00EDda"},
                 {kDirectionInNatures, "ambiguous column name: Sa\u00EDda"},
                 {without_state_group, "no such column: GNT"}};
    for (const auto& c : cases) {
        ServiceWithDatabase db((kSchema + c.change).c_str());
        EXPECT_EQ(db.get("/viewnotas001").status, 500) << c.message;
        // The operator reads the database's refusal in the log.
        const std::string log = db.service().log().text();
        EXPECT_NE(log.find(std::string("error: list of ViewNotas001 failed: ") + c.message),
                  std::string::npos)
            << log;
    }
}

struct ViewFilterCase {
    const char* name;
    const char* query;
    Numbers expected;
};

class InvoiceOverviewFilters : public SharedServiceSuite<ViewFilterCase, Layouts> {
protected:
    static void SetUpTestSuite() { shared_ = std::make_unique<Layouts>(); }
};

TEST_P(InvoiceOverviewFilters, ListMatchingInvoices) {
    shared_->each([](ServiceWithDatabase& db) {
        EXPECT_EQ(numbers(db.get(std::string("/viewnotas001?") + GetParam().query)), GetParam().expected);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvoiceOverviewFilters,
    testing::Values(ViewFilterCase{"CfopEquality", "CFOP=5.102", {"000123"}},
                    ViewFilterCase{"CfopWithoutDirection", "CFOP=2.202", {"000124"}},
                    ViewFilterCase{"CfopPattern", "CFOP=5.*", {"000123"}},
                    // GNT missing (abroad) or code missing: no code, so no match even for "*".
                    ViewFilterCase{"CfopNullNeverMatches", "CFOP=*", {"000124", "000123"}},
                    ViewFilterCase{"CancelledMark", "NF_Cancelou=*", {"000124"}},
                    ViewFilterCase{"PrintedMark", "NF_Imprimiu=sim", {"000123"}},
                    ViewFilterCase{"StateUpperCased", "ESTADO=sp", {"000123"}},
                    ViewFilterCase{"NameWithAccent", "Raz%C3%A3o=acme*", {"000123"}},
                    ViewFilterCase{"NameInOtherCaseIgnored",
                                   "raz%C3%A3o=acme*&Razao=acme*",
                                   {"000125", "000124", "000123"}},
                    ViewFilterCase{"NatureCode", "C%C3%B3digo=202", {"000124"}},
                    ViewFilterCase{"Marca", "MARCA=gama", {"000125"}},
                    ViewFilterCase{"Responsible", "RespNF=JO*", {"000124"}},
                    ViewFilterCase{"AccessKeyPattern", "NFe_chave=3524*", {"000123"}},
                    ViewFilterCase{"Protocol", "NFe_NumProtocolo=135240000000001", {"000123"}},
                    ViewFilterCase{"SeveralFilters", "ESTADO=RJ&NF_Cancelou=SIM", {"000124"}},
                    ViewFilterCase{"NotAFilter", "IdNota=1&Cancelada=1", {"000125", "000124", "000123"}}),
    [](const auto& info) { return info.param.name; });

TEST(InvoiceOverview, OrderedBeforeTheBoundOf500) {
    std::string script = kSchema;
    script += "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 700) "
              "INSERT INTO \"Notas\" (\"IdNota\", \"NotaNº\", \"IdPess\", \"CodNat\") "
              "SELECT 1000 + i, printf('1%05d', (i * 379) % 700), 7, 202 FROM n;";
    ServiceWithDatabase db(script.c_str());
    const auto listed = numbers(db.get("/viewnotas001"));
    ASSERT_EQ(listed.size(), 500u);
    EXPECT_EQ(listed.front(), "100699");
    EXPECT_EQ(listed.back(), "100200");
    EXPECT_TRUE(std::is_sorted(listed.rbegin(), listed.rend()));
}

} // namespace
