// Statement texts of both dialects: quoting, bounds, conditions in order, values only as markers.
#include "db/statements.h"

#include <gtest/gtest.h>

namespace {

// The dialect given here must be the one later passed to the statement function, because from goes
// into the statement as it stands. Everything else keeps its default, which the expected texts
// show as all columns, no DISTINCT, no order and no paging.
db::Selection table(db::Dialect dialect, std::string_view name) {
    db::Selection selection;
    selection.from = db::quote_identifier(dialect, name);
    return selection;
}

TEST(Statements, SelectForEachDialect) {
    // Each condition gives a column, whether it is a LIKE, the value and a range prefix. The
    // values SP and VILA% must not show up in the expected texts; only their markers do.
    const std::vector<db::Condition> conditions = {{"UFE_SG", false, "SP", {}},
                                                   {"BAI_NO", true, "VILA%", {}}};
    EXPECT_EQ(
        db::select_statement(db::Dialect::sql_server, table(db::Dialect::sql_server, "Bairros"), conditions),
        "SELECT TOP 500 * FROM [Bairros] WHERE [UFE_SG] = ? AND [BAI_NO] LIKE ?");
    // SQLite's LIKE pays no heed to collations, so the column is wrapped in the ZUPPER function
    // there, while equality can use COLLATE ZUPPER. The row limit also moves from TOP at the front
    // to LIMIT at the end.
    EXPECT_EQ(db::select_statement(db::Dialect::sqlite, table(db::Dialect::sqlite, "Bairros"), conditions),
              "SELECT * FROM \"Bairros\" WHERE \"UFE_SG\" = ? COLLATE ZUPPER AND ZUPPER(\"BAI_NO\") LIKE ? "
              "LIMIT 500");
    EXPECT_EQ(db::select_statement(db::Dialect::sql_server, table(db::Dialect::sql_server, "CategEQP"), {}),
              "SELECT TOP 500 * FROM [CategEQP]");
    EXPECT_EQ(db::select_statement(db::Dialect::sqlite, table(db::Dialect::sqlite, "CategEQP"), {}),
              "SELECT * FROM \"CategEQP\" LIMIT 500");
}

TEST(Statements, DistinctOrderedSelection) {
    // The columns and from texts are copied verbatim, brackets included, even for SQLite below.
    // The last member is a bare column name that the statement quotes for its dialect and sorts
    // descending: a becomes [a] or "a".
    db::Selection view{"[a], [b]", "(SELECT 1 AS [a], 2 AS [b]) AS [V]", true, "a"};
    EXPECT_EQ(db::select_statement(db::Dialect::sql_server, view, {{"b", false, "2", {}}}),
              "SELECT DISTINCT TOP 500 [a], [b] FROM (SELECT 1 AS [a], 2 AS [b]) AS [V] WHERE [b] = ? ORDER "
              "BY [a] DESC");
    view.from = "(SELECT 1) AS \"V\"";
    EXPECT_EQ(db::select_statement(db::Dialect::sqlite, view, {}),
              "SELECT DISTINCT [a], [b] FROM (SELECT 1) AS \"V\" ORDER BY \"a\" DESC LIMIT 500");
    // Asking for zero rows still yields a result set that describes the columns.
    EXPECT_EQ(db::columns_statement(db::Dialect::sql_server, "PessoaFJ"), "SELECT TOP 0 * FROM [PessoaFJ]");
    EXPECT_EQ(db::columns_statement(db::Dialect::sqlite, "PessoaFJ"), "SELECT * FROM \"PessoaFJ\" LIMIT 0");
}

// A page: ordered (text without regard to case on SQLite too), then its offset and count as markers after
// the conditions'; SQL Server needs an order to page, and gets the order by nothing when none is asked.
TEST(Statements, PagesAndCounts) {
    const std::vector<db::Condition> conditions = {{"UFE_SG", false, "SP", {}}};
    auto page = table(db::Dialect::sql_server, "Bairros");
    page.columns = "[BAI_NO], [IdBairro]";
    page.paged = true;
    // Each entry is a column, whether it descends and whether it is text. The text flag changes
    // nothing on SQL Server, but on SQLite it adds COLLATE ZUPPER before DESC.
    page.page_order = {{"BAI_NO", true, true}, {"IdBairro", false, false}};
    EXPECT_EQ(db::select_statement(db::Dialect::sql_server, page, conditions),
              "SELECT [BAI_NO], [IdBairro] FROM [Bairros] WHERE [UFE_SG] = ? ORDER BY [BAI_NO] DESC, [IdBairro] "
              "OFFSET ? ROWS FETCH NEXT ? ROWS ONLY");
    // The count keeps the conditions but drops the column list, order and paging, so it has one
    // marker where the page has three.
    EXPECT_EQ(db::count_statement(db::Dialect::sql_server, page, conditions),
              "SELECT COUNT(*) FROM [Bairros] WHERE [UFE_SG] = ?");
    page = table(db::Dialect::sqlite, "Bairros");
    page.paged = true;
    page.page_order = {{"BAI_NO", true, true}, {"IdBairro", false, false}};
    // The two paging markers trade places between dialects: SQLite takes the row count first and
    // the offset second, SQL Server the offset first. Values must be bound in the matching order.
    EXPECT_EQ(db::select_statement(db::Dialect::sqlite, page, conditions),
              "SELECT * FROM \"Bairros\" WHERE \"UFE_SG\" = ? COLLATE ZUPPER ORDER BY \"BAI_NO\" COLLATE ZUPPER "
              "DESC, \"IdBairro\" LIMIT ? OFFSET ?");
    page.page_order.clear();
    EXPECT_EQ(db::select_statement(db::Dialect::sqlite, page, {}), "SELECT * FROM \"Bairros\" LIMIT ? OFFSET ?");
    page.from = db::quote_identifier(db::Dialect::sql_server, "Bairros");
    EXPECT_EQ(db::select_statement(db::Dialect::sql_server, page, {}),
              "SELECT * FROM [Bairros] ORDER BY (SELECT NULL) OFFSET ? ROWS FETCH NEXT ? ROWS ONLY");
    // Distinct rows have to be counted after duplicates are removed, hence the inner SELECT
    // DISTINCT. The order by a is left out, since SQL Server refuses ORDER BY in a derived table
    // without TOP or OFFSET, and it also demands the alias.
    db::Selection view{"*", "(SELECT 1 AS [a]) AS [V]", true, "a"};
    EXPECT_EQ(db::count_statement(db::Dialect::sql_server, view, conditions),
              "SELECT COUNT(*) FROM (SELECT DISTINCT * FROM (SELECT 1 AS [a]) AS [V] WHERE [UFE_SG] = ?) AS counted");
}

TEST(Statements, IdentifiersQuotedWithClosingQuoteDoubled) {
    EXPECT_EQ(db::quote_identifier(db::Dialect::sql_server, "Ag\xC3\xAAncia"), "[Ag\xC3\xAAncia]");
    // Only the closing quote can end a name early, so only it is doubled: a]b gives [a]]b].
    EXPECT_EQ(db::quote_identifier(db::Dialect::sql_server, "a]b"), "[a]]b]");
    EXPECT_EQ(db::quote_identifier(db::Dialect::sqlite, "a\"b"), "\"a\"\"b\"");
}

TEST(Statements, DeleteByKey) {
    EXPECT_EQ(db::delete_statement(db::Dialect::sql_server, "CategEQP", "IdCatEQP"),
              "DELETE FROM [CategEQP] WHERE [IdCatEQP] = ?");
    EXPECT_EQ(db::delete_statement(db::Dialect::sqlite, "CategEQP", "IdCatEQP"),
              "DELETE FROM \"CategEQP\" WHERE \"IdCatEQP\" = ?");
}

TEST(Statements, SqliteEqualityWithRangeBoundsTheColumnToo) {
    // A non-empty fourth member adds a lower and an upper bound on SQLite, so the CNPJ condition
    // takes three markers and Nome, with an empty one, takes one. The bounds carry no COLLATE, and
    // an order by _rowid_ appears although the selection asks for none.
    const std::vector<db::Condition> conditions = {{"CNPJ", false, "12.345/0001-90", "12.345/0001-90"},
                                                   {"Nome", false, "ANA", {}}};
    EXPECT_EQ(
        db::select_statement(db::Dialect::sqlite, table(db::Dialect::sqlite, "PessoaFJ"), conditions),
        "SELECT * FROM \"PessoaFJ\" WHERE \"CNPJ\" = ? COLLATE ZUPPER AND \"CNPJ\" >= ? AND \"CNPJ\" < ? "
        "AND \"Nome\" = ? COLLATE ZUPPER ORDER BY _rowid_ LIMIT 500");
}

TEST(Statements, CaselessPrefixStopsAtTheFirstCharacterWithCase) {
    // Pairs of a value and the prefix expected from it. For 12AB the scan stops at A and leaves
    // 12; for ANA it stops at once and leaves nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"12.345.678/0001-90", "12.345.678/0001-90"}, // a tax id: all of it
        {"2024-01-31 10:20", "2024-01-31 10:20"},
        {"12AB", "12"},
        {"ANA", ""},
        {"123   ", "123"},    // the blanks the comparison ignores are not part of it
        {" 12 3", " 12 3"},   // leading and inner blanks are
        {"12\xC3\x89", "12"}, // a letter beyond ASCII
        {"1\x7F", "1"},
        {"", ""},
    };
    for (const auto& [value, prefix] : cases)
        EXPECT_EQ(db::caseless_prefix(value), prefix) << value;
}

TEST(Statements, TrocaAsteriscoReplacesOnlyAsterisks) {
    EXPECT_EQ(db::stars_to_percent("A*B*"), "A%B%");
    // Percent, underscore and bracket pass through unescaped, so they keep whatever meaning LIKE
    // gives them.
    EXPECT_EQ(db::stars_to_percent("50%_[x]"), "50%_[x]");
    EXPECT_EQ(db::stars_to_percent("**"), "%%");
    EXPECT_EQ(db::stars_to_percent(""), "");
}

} // namespace
