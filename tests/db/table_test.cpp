// The columns of a table as SQLite's catalog describes them, read into SQL Server's terms: declared type
// names with their sizes, precision and scale, NULL, defaults, and the columns the table generates.
#include "db/table.h"
#include "support/scratch_database.h"

#include <gtest/gtest.h>

namespace {

// Declares columns with different type forms and constraints in a scratch SQLite database, then
// compares what db::describe_table returns with literals, position by position. The columns must
// therefore come back in declaration order, and a new one goes at the same place in both lists.
TEST(DescribeTable, ReadsDeclaredTypesNullsDefaultsAndGeneratedColumns) {
    testing_files::ScratchDatabase db;
    // The type of Longo is quoted because SQLite accepts only numbers between a type's
    // parentheses; a bare nvarchar(max) would be a syntax error.
    db.exec(
        R"sql(CREATE TABLE "T" ("Id" INTEGER PRIMARY KEY, "Nome" nvarchar(40) NOT NULL, "Longo" "nvarchar(max)",
               "Preco" decimal(9, 2) DEFAULT 0, "Saldo" money, "Quando" datetime2(3), "Qtd" numeric,
               "Dobro" int GENERATED ALWAYS AS ("Id" * 2), "Sigla" char(2) NOT NULL DEFAULT 'SP'))sql");
    struct Expected {
        const char* name;
        const char* type;
        int size, precision, scale;
        bool nullable, has_default, generated;
    };
    // Id counts as generated without a GENERATED clause, since INTEGER PRIMARY KEY makes it
    // SQLite's rowid alias. The single number goes to size in nvarchar(40) but to scale in
    // datetime2(3), and max leaves size at 0.
    const Expected expected[] = {{"Id", "integer", 0, 0, 0, true, false, true},
                                 {"Nome", "nvarchar", 40, 0, 0, false, false, false},
                                 {"Longo", "nvarchar", 0, 0, 0, true, false, false},
                                 {"Preco", "decimal", 0, 9, 2, true, true, false},
                                 {"Saldo", "money", 0, 19, 4, true, false, false},
                                 {"Quando", "datetime2", 0, 0, 3, true, false, false},
                                 {"Qtd", "numeric", 0, 18, 0, true, false, false},
                                 {"Dobro", "int", 0, 0, 0, true, false, true},
                                 {"Sigla", "char", 2, 0, 0, false, true, false}};
    const auto columns = db::describe_table(db.connection(), "T");
    // Ends the test on a mismatch, since extra columns would make the loop read past expected.
    ASSERT_EQ(columns.size(), std::size(expected));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const auto& c = columns[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.name, e.name);
        EXPECT_EQ(c.type, e.type);
        EXPECT_EQ(c.size, e.size);
        EXPECT_EQ(c.precision, e.precision);
        EXPECT_EQ(c.scale, e.scale);
        EXPECT_EQ(c.nullable, e.nullable);
        EXPECT_EQ(c.has_default, e.has_default);
        EXPECT_EQ(c.generated, e.generated);
        EXPECT_FALSE(c.rowversion);
    }
}

} // namespace
