// List filters over HTTP against a real SQLite database: equality and patterns, upper-casing, values that
// must stay values, names that are not filters, several filters at once, and the row bound.
#include "support/resource_fixture.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace testing_resources;

// The rows of CategEQP come in near-pairs, so that a filter too loose or too strict changes the
// list: 4 and 5 differ in % against X, 6 and 7 in _ against X, 14 to 17 in what follows 12.345,
// while 10 and 11 hold NULL and empty text. Bairros gets 600 generated rows, SP for even and RJ
// for odd numbers, with district 'Centro' on multiples of 3, plus two written out. Changing a row
// changes the keys and counts expected below.
constexpr const char* kGroups = R"(
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40), "Nivel" int);
INSERT INTO "CategEQP" VALUES
  (1, 'IMPRESSORA', 1), (2, 'impressora laser', 2), (3, 'NOTEBOOK', 3), (4, '50% OFF', 4), (5, '50X OFF', 5),
  (6, 'A_B', 6), (7, 'AXB', 7), (8, 'D''ÁVILA', 8), (9, 'ção', 9), (10, NULL, 10), (11, '', 11),
  (12, 'SERVIDOR  ', 12), (13, 'ß', 13), (14, '12.345', 14), (15, '12.345  ', 15), (16, '12.3456', 16),
  (17, '12.345x', 17);
CREATE INDEX "CategEQP_Grupo" ON "CategEQP" ("GrupoEQP");
CREATE TABLE "Bairros" ("BAI_NU_SEQUENCIAL" int, "UFE_SG" char(2), "LOC_NU_SEQUENCIAL" int, "BAI_NO" varchar(72),
  "BAI_NO_ABREV" varchar(36), "NUM_DISTRITO" int, "NOME_DISTRITO" varchar(50), "ZONA_DISTRITO" varchar(20),
  "IdBairro" int NOT NULL PRIMARY KEY);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)
INSERT INTO "Bairros" SELECT i, CASE WHEN i % 2 = 0 THEN 'SP' ELSE 'RJ' END, i, 'Bairro ' || i, NULL, 1,
  CASE WHEN i % 3 = 0 THEN 'Centro' END, 'Urbana', i FROM n;
INSERT INTO "Bairros" VALUES (1001, 'SP', 1, 'Centro', 'Ctr', 1, NULL, NULL, 1001),
  (1002, 'RJ', 2, 'Centro', 'Ctr', 1, NULL, NULL, 1002);
)";

// The keys of the listed rows, sorted; empty for a 404.
std::vector<std::int64_t> ids(const Answer& answer, const char* key) {
    std::vector<std::int64_t> result;
    // A list without rows is answered with 404 and not with an empty array, so an empty vector
    // stands for it in the expectations.
    if (answer.status == 404) return result;
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function must return
    // one. With another status the failure is recorded and the body is still parsed.
    EXPECT_EQ(answer.status, 200) << answer.body;
    // Held in a variable because as_array refers into the parsed value, which has to outlive the
    // loop.
    const auto rows = boost::json::parse(answer.body);
    for (const auto& row : rows.as_array())
        result.push_back(row.at(key).as_int64());
    // SQL promises no row order without ORDER BY; sorting lets the expected keys be written in
    // ascending order.
    std::sort(result.begin(), result.end());
    return result;
}

// The name ends up in the test's name, so it must be unique and made of letters, digits or
// underscores. The query is appended to the path as it stands, with its '?' and percent escapes,
// and the expected keys must be ascending.
struct FilterCase {
    const char* name;
    const char* query;
    std::vector<std::int64_t> expected;
};

// One service and one database serve all the cases, so a case may only read: a deleted row would
// be missing for the cases after it.
class CategoryFilters : public SharedServiceSuite<FilterCase, ServiceWithDatabase> {
protected:
    static void SetUpTestSuite() { shared_ = std::make_unique<ServiceWithDatabase>(kGroups); }
};

TEST_P(CategoryFilters, ListsExactlyTheMatchingRows) {
    EXPECT_EQ(ids(shared_->get(std::string("/categeqp") + GetParam().query), "idcateqp"),
              GetParam().expected);
}

// Includes key 10, whose GrupoEQP is NULL. A list without a condition returns it and "?GrupoEQP=*"
// does not, so this tells an ignored filter from one that matches every text.
const std::vector<std::int64_t> kAll = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};

// An asterisk turns the comparison into a LIKE in which it becomes %. So "50%25*" decodes to
// "50%*", is searched as "50%%" and finds rows 4 and 5, while "50%25%20off" has no asterisk, is
// compared as "50% OFF" and finds row 4. Case is ignored on the stored side too: "12.345x" is
// upper-cased and still finds the lower-case row 17. The lambda names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, CategoryFilters,
    testing::Values(FilterCase{"NoParameters", "", kAll},
                    FilterCase{"EqualityUpperCasesValue", "?GrupoEQP=impressora", {1}},
                    FilterCase{"PatternPrefix", "?GrupoEQP=impr*", {1, 2}},
                    FilterCase{"PatternInMiddle", "?GrupoEQP=i*laser", {2}},
                    FilterCase{"AsteriskAloneMatchesEveryNonNull",
                               "?GrupoEQP=*",
                               {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17}},
                    FilterCase{"PercentLiteralInEquality", "?GrupoEQP=50%25%20off", {4}},
                    FilterCase{"PercentLiveInPattern", "?GrupoEQP=50%25*", {4, 5}},
                    FilterCase{"UnderscoreLiteralInEquality", "?GrupoEQP=a_b", {6}},
                    FilterCase{"UnderscoreLiveInPattern", "?GrupoEQP=a_b*", {6, 7}},
                    FilterCase{"EmptyValueComparesWithEmptyText", "?GrupoEQP=", {11}},
                    FilterCase{"ApostropheIsJustText", "?GrupoEQP=d'%C3%A1vila", {8}},
                    FilterCase{"AccentedLettersUpperCased", "?GrupoEQP=%C3%87%C3%83O", {9}},
                    FilterCase{"SharpSStaysOneLetter", "?GrupoEQP=%C3%9F", {13}},
                    FilterCase{"TrailingBlanksIgnoredInEquality", "?GrupoEQP=servidor", {12}},
                    // Values without letters are searched through the column's index by their range.
                    FilterCase{"CaselessValueOnIndexedColumn", "?GrupoEQP=12.345", {14, 15}},
                    FilterCase{"CaselessPrefixThenLetters", "?GrupoEQP=12.345x", {17}},
                    FilterCase{"InjectionStaysAValue", "?GrupoEQP=x'%20OR%20'1'='1", {}},
                    FilterCase{"InjectionInPatternStaysAValue", "?GrupoEQP=*'%20OR%201=1%20--", {}},
                    FilterCase{"NameInOtherCaseIgnored", "?grupoeqp=NOTEBOOK", kAll},
                    FilterCase{"NonFilterColumnIgnored", "?Nivel=3&IdCatEQP=3", kAll},
                    FilterCase{"LastOfRepeatedNamesWins", "?GrupoEQP=NOTEBOOK&GrupoEQP=a_b", {6}}),
    [](const auto& info) { return info.param.name; });

// One value carries a closing double quote, the other an apostrophe and a parenthesis, to break
// out of a quoted name or a literal. Both must merely match nothing, and the last list proves that
// the table still holds its 17 rows.
TEST(ListFilters, InjectionLeavesTableIntact) {
    ServiceWithDatabase db(kGroups);
    EXPECT_EQ(db.get("/categeqp?GrupoEQP=x%22;%20DROP%20TABLE%20%22CategEQP%22;--").status, 404);
    EXPECT_EQ(db.get("/categeqp?GrupoEQP=x');DROP%20TABLE%20CategEQP;--").status, 404);
    EXPECT_EQ(ids(db.get("/categeqp"), "idcateqp"), kAll);
}

// BAI_NO "centro" alone would find both 1001 and 1002, so the state decides, whichever parameter
// comes first. In the last query "*" adds a condition that row 1001 meets with any text.
TEST(ListFilters, SeveralFiltersMustAllHold) {
    ServiceWithDatabase db(kGroups);
    EXPECT_EQ(ids(db.get("/bairros?UFE_SG=sp&BAI_NO=centro"), "idbairro"), std::vector<std::int64_t>{1001});
    EXPECT_EQ(ids(db.get("/bairros?BAI_NO=centro&UFE_SG=rj"), "idbairro"), std::vector<std::int64_t>{1002});
    EXPECT_EQ(ids(db.get("/bairros?UFE_SG=sp&BAI_NO_ABREV=ctr&BAI_NO=*"), "idbairro"),
              std::vector<std::int64_t>{1001});
}

// Bairros holds 602 rows, so the unfiltered list is cut. The filtered counts stay below the bound
// and are exact: of the 200 multiples of 3 up to 600, 100 are odd and therefore RJ.
TEST(ListFilters, AtMost500Rows) {
    ServiceWithDatabase db(kGroups);
    EXPECT_EQ(ids(db.get("/bairros"), "idbairro").size(), 500u);
    // 300 even numbers up to 600, and row 1001.
    EXPECT_EQ(ids(db.get("/bairros?UFE_SG=SP"), "idbairro").size(), 301u);
    // Rows whose filtered column is NULL never match.
    EXPECT_EQ(ids(db.get("/bairros?NOME_DISTRITO=CENTRO&UFE_SG=RJ"), "idbairro").size(), 100u);
}

// Every filter of the banks, by the column names of a hand-written table: a name misspelt in the
// declaration, or left out of it, does not narrow the list.
TEST(ListFilters, EveryBankFilterNarrowsTheList) {
    // The escapes spell the UTF-8 bytes of ê; the "n" after \xAA is no hexadecimal digit and so
    // ends the escape.
    const std::vector<std::string> columns = {"Banco",
                                              "NomeBanco",
                                              "Ag\xC3\xAAncia",
                                              "Conta",
                                              "Dac_Banco",
                                              "Carteira",
                                              "Dac_Ag\xC3\xAAncia",
                                              "Dac_AgConta",
                                              "Pre_multa_dia",
                                              "Pos_multa_dia",
                                              "Obs_Line2",
                                              "Obs_Line3",
                                              "Obs_Line4",
                                              "Reduzido_confirp",
                                              "BLayOut",
                                              "Cd_portador",
                                              "Tipo_conta",
                                              "Prefixo_rateio",
                                              "Cd_historico",
                                              "Cd_tipo_de_paga",
                                              "Obs",
                                              "CodigoEmpresa",
                                              "SerieCheque",
                                              "Hist_Notas",
                                              "Hist_NFs",
                                              "CodigoTransmissao",
                                              "Complemento",
                                              "Convenio",
                                              "DARF_Code"};
    // The INSERT statements below name no columns, so their values must follow this order: key,
    // the listed columns, Ativa.
    std::string script = "CREATE TABLE \"Bancos\" (\"IdBanco\" int NOT NULL PRIMARY KEY";
    for (const auto& c : columns)
        script += ", \"" + c + "\" varchar(20)";
    script += ", \"Ativa\" bit);\n";
    // Row k holds "v<k>" in column k and "x" elsewhere, so filter k = "V<k>" finds row k alone.
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // Keys and values count from 1 while k counts from 0: k = 1 gives (2, 'x', 'v2', 'x', ...,
        // 1).
        script += "INSERT INTO \"Bancos\" VALUES (" + std::to_string(k + 1);
        for (std::size_t c = 0; c < columns.size(); ++c)
            script += c == k ? ", 'v" + std::to_string(k + 1) + "'" : ", 'x'";
        script += ", 1);\n";
    }
    ServiceWithDatabase db(script.c_str());
    // Every row has Ativa 1, so a working filter would answer 404; getting all the rows shows that
    // Ativa is not a filter.
    EXPECT_EQ(ids(db.get("/bancos?Ativa=0"), "idbanco").size(), columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        std::string name;
        // The byte must be unsigned: as a negative char, 0xC3 would pass the test for ASCII and
        // not be escaped. It becomes %C3, from 12 and 3. ASCII is copied as it is, which suffices
        // for names of letters, digits and underscores.
        for (const unsigned char ch : columns[k]) {
            static const char* hex = "0123456789ABCDEF";
            if (ch < 0x80)
                name += static_cast<char>(ch);
            else
                name += std::string("%") + hex[ch >> 4] + hex[ch & 15];
        }
        // An ignored name would list every row instead of one. Equality also keeps V1 from finding
        // v10.
        EXPECT_EQ(ids(db.get("/bancos?" + name + "=V" + std::to_string(k + 1)), "idbanco"),
                  std::vector<std::int64_t>{static_cast<std::int64_t>(k + 1)})
            << columns[k];
    }
}

} // namespace
