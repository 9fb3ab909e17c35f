// Statement texts of both dialects: quoting, bounds, conditions in order, values only as markers.
#include "db/statements.h"

#include <gtest/gtest.h>

namespace {

TEST(Statements, SelectForEachDialect) {
    const std::vector<db::Condition> conditions = {{"UFE_SG", false, "SP"}, {"BAI_NO", true, "VILA%"}};
    EXPECT_EQ(db::select_statement(db::Dialect::SqlServer, "Bairros", conditions),
              "SELECT TOP 500 * FROM [Bairros] WHERE [UFE_SG] = ? AND [BAI_NO] LIKE ?");
    EXPECT_EQ(db::select_statement(db::Dialect::SQLite, "Bairros", conditions),
              "SELECT * FROM \"Bairros\" WHERE \"UFE_SG\" = ? COLLATE ZUPPER AND ZUPPER(\"BAI_NO\") LIKE ? LIMIT 500");
    EXPECT_EQ(db::select_statement(db::Dialect::SqlServer, "CategEQP", {}), "SELECT TOP 500 * FROM [CategEQP]");
    EXPECT_EQ(db::select_statement(db::Dialect::SQLite, "CategEQP", {}), "SELECT * FROM \"CategEQP\" LIMIT 500");
}

TEST(Statements, IdentifiersQuotedWithClosingQuoteDoubled) {
    EXPECT_EQ(db::quote_identifier(db::Dialect::SqlServer, "Ag\xC3\xAAncia"), "[Ag\xC3\xAAncia]");
    EXPECT_EQ(db::quote_identifier(db::Dialect::SqlServer, "a]b"), "[a]]b]");
    EXPECT_EQ(db::quote_identifier(db::Dialect::SQLite, "a\"b"), "\"a\"\"b\"");
}

TEST(Statements, DeleteByKey) {
    EXPECT_EQ(db::delete_statement(db::Dialect::SqlServer, "CategEQP", "IdCatEQP"),
              "DELETE FROM [CategEQP] WHERE [IdCatEQP] = ?");
    EXPECT_EQ(db::delete_statement(db::Dialect::SQLite, "CategEQP", "IdCatEQP"),
              "DELETE FROM \"CategEQP\" WHERE \"IdCatEQP\" = ?");
}

TEST(Statements, TrocaAsteriscoReplacesOnlyAsterisks) {
    EXPECT_EQ(db::Troca_asterisco("A*B*"), "A%B%");
    EXPECT_EQ(db::Troca_asterisco("50%_[x]"), "50%_[x]");
    EXPECT_EQ(db::Troca_asterisco("**"), "%%");
    EXPECT_EQ(db::Troca_asterisco(""), "");
}

} // namespace
