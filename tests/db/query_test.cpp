// The statement renderer: one query, the exact SQL and bindings of each dialect. Quoting, bounds, the
// name=value filters and a client's filter in one tree, pages and counts; values only ever as markers.
#include "db/query.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using db::Binding;
using db::Dialect;

Binding text(std::string value) {
    // The flag tells an integer from a text, and the member not in use stays 0 or empty, so that
    // whole bindings can be compared with those the renderer makes.
    return {false, 0, std::move(value)};
}
Binding integer(std::int64_t value) {
    return {true, value, {}};
}

db::Query table(std::string_view name) {
    db::Query query;
    query.table = name;
    return query;
}

// A selection of its own: two columns of a table, under their names.
const db::Selection kAb{"T", {}, {{db::sql::column("T", "x"), "a"}, {db::sql::column("T", "y"), "b"}}};

// The overview's shape: a selection of its own, its rows distinct, newest first.
db::Query view() {
    db::Query query;
    // With a selection set, this name is no longer read as a table: it becomes the alias of the
    // derived table, as in (SELECT ...) AS [V].
    query.table = "V";
    // The query holds only a pointer, so the selection must outlive it. kAb lasts as long as the
    // program.
    query.selection = &kAb;
    query.distinct = db::Distinct::rows;
    // After the name come descending and then caseless: this gives "a" DESC without a collation,
    // while BAI_NO in bairros_page, with both set, gets COLLATE ZUPPER DESC on SQLite.
    query.order = {{"a", true, false}};
    return query;
}

db::Query bairros_in_sp() {
    auto query = table("Bairros");
    query.where.must_equal("UFE_SG", "SP");
    return query;
}

db::Query bairros_page() {
    auto query = bairros_in_sp();
    query.columns = {"BAI_NO", "IdBairro"};
    query.order = {{"BAI_NO", true, true}, {"IdBairro", false, false}};
    // Skip 40 rows, then take at most 21. Both are bound values, and their order follows the
    // markers: 40, 21 for OFFSET and FETCH on SQL Server, but 21, 40 for LIMIT and OFFSET on
    // SQLite.
    query.page = db::Page{40, 21};
    return query;
}

struct Case {
    const char* name;
    // A function rather than a finished query, so that a case can take several statements to build
    // its filter, and each test gets a query of its own.
    std::function<db::Query()> query;
    // The cases are initialised by position and go on to the SQL texts after this member, so they
    // have to write false out; the default cannot be skipped to.
    bool count = false; // render_count instead of render_select
    const char* sql_server;
    const char* sqlite;
    std::vector<Binding> sql_server_values = {};
    std::vector<Binding> sqlite_values = {};
};

// GoogleTest finds this by the argument's type and uses it to show the parameter of a test.
// Without it, a failing case would be printed as raw bytes instead of its name.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class Rendering : public testing::TestWithParam<Case> {};

TEST_P(Rendering, GivesEachDialectsSqlAndBindings) {
    const auto& c = GetParam();
    const auto query = c.query();
    for (const auto dialect : {Dialect::sql_server, Dialect::sqlite}) {
        const bool mssql = dialect == Dialect::sql_server;
        const auto rendered = c.count ? db::render_count(dialect, query) : db::render_select(dialect, query);
        EXPECT_EQ(rendered.sql, mssql ? c.sql_server : c.sqlite);
        // Compared separately from the SQL because a right statement with its values in the wrong
        // order would still run, only with the wrong meaning. The order may differ between
        // dialects for one and the same query.
        EXPECT_EQ(rendered.values, mssql ? c.sql_server_values : c.sqlite_values);
    }
}

// A query without a page is bounded at 500 rows, written into the SQL as TOP 500 before the
// columns or LIMIT 500 at the end. A page takes the place of that bound with two markers, and a
// count carries neither.
const Case kCases[] = {
    {"a whole table, bounded", [] { return table("CategEQP"); }, false, "SELECT TOP 500 * FROM [CategEQP]",
     "SELECT * FROM \"CategEQP\" LIMIT 500"},
    {"name=value filters: equality and pattern, in order",
     [] {
         auto query = bairros_in_sp();
         query.where.must_match("BAI_NO", "VILA%");
         return query;
     },
     false,
     "SELECT TOP 500 * FROM [Bairros] WHERE [UFE_SG] = ? AND [BAI_NO] LIKE ?",
     "SELECT * FROM \"Bairros\" WHERE \"UFE_SG\" = ? COLLATE ZUPPER AND ZUPPER(\"BAI_NO\") LIKE ? LIMIT 500",
     {text("SP"), text("VILA%")},
     {text("SP"), text("VILA%")}},
    {"an equality with a range bounds the column too, and rows come back in the table's order",
     [] {
         auto query = table("PessoaFJ");
         // The third argument adds a range over the same column: from 12.345/0001-90 up to, but
         // not including, 12.345/0001-91, the last character raised by one. The equality stays and
         // still decides the match. On SQLite the conditions move into a subquery of row ids, so
         // the outer query can order by _rowid_.
         query.where.must_equal("CNPJ", "12.345/0001-90", "12.345/0001-90");
         // Without a third argument there is just the equality. For a name like this no range
         // would be possible: caseless_prefix, tested below, gives an empty text for ANA.
         query.where.must_equal("Nome", "ANA");
         return query;
     },
     false,
     "SELECT TOP 500 * FROM [PessoaFJ] WHERE [CNPJ] = ? AND [CNPJ] >= ? AND [CNPJ] < ? AND [Nome] = ?",
     "SELECT * FROM \"PessoaFJ\" WHERE _rowid_ IN (SELECT _rowid_ FROM \"PessoaFJ\" WHERE \"CNPJ\" = ? "
     "COLLATE "
     "ZUPPER AND \"CNPJ\" >= ? AND \"CNPJ\" < ? AND \"Nome\" = ? COLLATE ZUPPER) ORDER BY _rowid_ LIMIT 500",
     {text("12.345/0001-90"), text("12.345/0001-90"), text("12.345/0001-91"), text("ANA")},
     {text("12.345/0001-90"), text("12.345/0001-90"), text("12.345/0001-91"), text("ANA")}},
    {"a distinct, ordered selection of its own",
     [] {
         auto query = view();
         // The condition can use the alias b because the selection is wrapped as a derived table.
         // In a single SELECT, SQL Server would not know the alias in its WHERE.
         query.where.must_equal("b", "2");
         return query;
     },
     false,
     "SELECT DISTINCT TOP 500 * FROM (SELECT [T].[x] AS [a], [T].[y] AS [b] FROM [T]) AS [V] WHERE [b] = ? "
     "ORDER BY [a] DESC",
     "SELECT DISTINCT * FROM (SELECT \"T\".\"x\" AS \"a\", \"T\".\"y\" AS \"b\" FROM \"T\") AS \"V\" WHERE "
     "\"b\" = ? COLLATE ZUPPER ORDER BY \"a\" "
     "DESC "
     "LIMIT 500",
     {text("2")},
     {text("2")}},
    {"a page: ordered (text without regard to case on SQLite too), offset and count after the conditions",
     bairros_page,
     false,
     "SELECT [BAI_NO], [IdBairro] FROM [Bairros] WHERE [UFE_SG] = ? ORDER BY [BAI_NO] DESC, [IdBairro] "
     "OFFSET ? "
     "ROWS FETCH NEXT ? ROWS ONLY",
     "SELECT \"BAI_NO\", \"IdBairro\" FROM \"Bairros\" WHERE \"UFE_SG\" = ? COLLATE ZUPPER ORDER BY "
     "\"BAI_NO\" "
     "COLLATE ZUPPER DESC, \"IdBairro\" LIMIT ? OFFSET ?",
     {text("SP"), integer(40), integer(21)},
     {text("SP"), integer(21), integer(40)}},
    {"the page's count ignores order and page",
     bairros_page,
     true,
     "SELECT COUNT(*) FROM [Bairros] WHERE [UFE_SG] = ?",
     "SELECT COUNT(*) FROM \"Bairros\" WHERE \"UFE_SG\" = ? COLLATE ZUPPER",
     {text("SP")},
     {text("SP")}},
    {"an unordered page: SQL Server orders by nothing",
     [] {
         auto query = table("Bairros");
         // SQL Server takes OFFSET only after an ORDER BY, so a constant subquery stands in for
         // the missing order. Neither database then promises which rows make up the page.
         query.page = db::Page{0, 501};
         return query;
     },
     false,
     "SELECT * FROM [Bairros] ORDER BY (SELECT NULL) OFFSET ? ROWS FETCH NEXT ? ROWS ONLY",
     "SELECT * FROM \"Bairros\" LIMIT ? OFFSET ?",
     {integer(0), integer(501)},
     {integer(501), integer(0)}},
    {"a distinct selection is counted distinct",
     [] {
         // Duplicates have to go before the counting, so the distinct query becomes a subquery and
         // COUNT(*) runs over it. The order set by view() is dropped, as it cannot change the
         // number.
         auto query = view();
         query.where.must_equal("UFE_SG", "SP");
         return query;
     },
     true,
     "SELECT COUNT(*) FROM (SELECT DISTINCT * FROM (SELECT [T].[x] AS [a], [T].[y] AS [b] FROM [T]) AS [V] "
     "WHERE [UFE_SG] = ?) AS "
     "counted",
     "SELECT COUNT(*) FROM (SELECT DISTINCT * FROM (SELECT \"T\".\"x\" AS \"a\", \"T\".\"y\" AS \"b\" FROM "
     "\"T\") AS \"V\" WHERE \"UFE_SG\" = ? "
     "COLLATE "
     "ZUPPER) AS counted",
     {text("SP")},
     {text("SP")}},
    {"some columns of distinct whole rows",
     [] {
         auto query = view();
         // Duplicates are removed over a and b together before b is picked, so one value of b can
         // come back several times. The extra level also keeps a usable in ORDER BY: SQL Server
         // refuses to order a SELECT DISTINCT by a column that is not selected.
         query.distinct = db::Distinct::whole_rows;
         query.columns = {"b"};
         query.page = db::Page{0, 3};
         return query;
     },
     false,
     "SELECT [b] FROM (SELECT DISTINCT * FROM (SELECT [T].[x] AS [a], [T].[y] AS [b] FROM [T]) AS [V]) AS "
     "[V] ORDER BY [a] DESC "
     "OFFSET ? "
     "ROWS FETCH NEXT ? ROWS ONLY",
     "SELECT \"b\" FROM (SELECT DISTINCT * FROM (SELECT \"T\".\"x\" AS \"a\", \"T\".\"y\" AS \"b\" FROM "
     "\"T\") AS \"V\") AS \"V\" ORDER BY \"a\" "
     "DESC "
     "LIMIT ? OFFSET ?",
     {integer(0), integer(3)},
     {integer(3), integer(0)}},
    {"a client's filter joins the name=value filters, parenthesised, its values after theirs",
     [] {
         auto query = bairros_in_sp();
         auto& where = query.where;
         // Nodes refer to columns by what column() returns, and to each other by what add()
         // returns. A child therefore has to be added before the node that lists it.
         const auto id = where.column({"IdBairro", db::TypeKind::integer});
         const auto name = where.column({"BAI_NO", db::TypeKind::text});
         db::Node at_least{db::NodeKind::comparison, {}, id, db::Op::ge, {}};
         at_least.values.push_back({db::LiteralKind::integer, 10, {}, {}});
         db::Node starts{db::NodeKind::starts_with, {}, name, db::Op::eq, {}};
         // The prefix is literal text, so its own _ and % are escaped and a single % is added at
         // the end: vila_1% becomes vila\_1\%%. SQLite's value is put in capitals as well, to
         // match the ZUPPER around the column.
         starts.values.push_back({db::LiteralKind::text, 0, "vila_1%", {}});
         // Adding a node does not yet make it a condition; these two count only through the any_of
         // node that is put into the list below. Its conditions follow those of must_equal, hence
         // SP is the first value.
         const auto left = where.add(at_least), right = where.add(starts);
         where.all.push_back(where.add({db::NodeKind::any_of, {left, right}, 0, db::Op::eq, {}}));
         return query;
     },
     false,
     "SELECT TOP 500 * FROM [Bairros] WHERE [UFE_SG] = ? AND (([IdBairro] >= ?) OR ([BAI_NO] LIKE ? ESCAPE "
     "'\\'))",
     "SELECT * FROM \"Bairros\" WHERE \"UFE_SG\" = ? COLLATE ZUPPER AND ((\"IdBairro\" >= ?) OR "
     "(ZUPPER(\"BAI_NO\") LIKE ? ESCAPE '\\')) LIMIT 500",
     {text("SP"), integer(10), text("vila\\_1\\%%")},
     {text("SP"), integer(10), text("VILA\\_1\\%%")}},
    {"a continuation: after the last row's values in the order's terms, nulls first ascending and last "
     "descending, text without regard to case, date-times as each database reads them",
     [] {
         auto query = table("Modelo");
         query.where.must_equal("UFE_SG", "SP");
         query.order = {{"Nome", true, true, db::TypeKind::text},
                        {"Em", false, false, db::TypeKind::date_time},
                        {"Nivel", true, false, db::TypeKind::integer},
                        {"Id", false, false, db::TypeKind::integer}};
         // One value for each order term, nullopt where the last row held a null. A term with a
         // value is bound twice, once for rows beyond it and once for ties that go on to the next
         // term; the last term is bound once and a null not at all. So Ana and the date-time
         // appear twice and 7 once. Nivel is descending, with nulls last, so nothing lies beyond
         // its null and only ties remain.
         query.after = std::vector<std::optional<Binding>>{text("Ana"), text("2016-12-09 07:54:20.58"),
                                                           std::nullopt, integer(7)};
         // The conditions already skip the rows seen before, so the offset stays 0.
         query.page = db::Page{0, 11};
         return query;
     },
     false,
     "SELECT * FROM [Modelo] WHERE [UFE_SG] = ? AND (([Nome] < ? OR [Nome] IS NULL) OR ([Nome] = ? AND ([Em] "
     "> ? "
     "OR ([Em] = ? AND (([Nivel] IS NULL AND ([Id] > ?))))))) ORDER BY [Nome] DESC, [Em], [Nivel] DESC, [Id] "
     "OFFSET ? ROWS FETCH NEXT ? ROWS ONLY",
     "SELECT * FROM \"Modelo\" WHERE \"UFE_SG\" = ? COLLATE ZUPPER AND ((\"Nome\" < ? COLLATE ZUPPER OR "
     "\"Nome\" "
     "IS NULL) OR (\"Nome\" = ? COLLATE ZUPPER AND (\"Em\" > ? OR (\"Em\" = ? AND ((\"Nivel\" IS NULL AND "
     "(\"Id\" > ?))))))) ORDER BY \"Nome\" COLLATE ZUPPER DESC, \"Em\", \"Nivel\" DESC, \"Id\" LIMIT ? "
     "OFFSET ?",
     {text("SP"), text("Ana"), text("Ana"), text("2016-12-09T07:54:20.58"), text("2016-12-09T07:54:20.58"),
      integer(7), integer(0), integer(11)},
     {text("SP"), text("Ana"), text("Ana"), text("2016-12-09 07:54:20.58"), text("2016-12-09 07:54:20.58"),
      integer(7), integer(11), integer(0)}},
    {"a continuation after a null ascending, with no other condition; the count ignores it",
     [] {
         auto query = table("Bairros");
         query.order = {{"Nivel", false, false, db::TypeKind::integer},
                        {"Id", false, false, db::TypeKind::integer}};
         // Ascending, nulls come first: every row with a Nivel follows this one, and so do those
         // without one whose Id is above 3. The null needs no marker, so 3 is the first value
         // bound.
         query.after = std::vector<std::optional<Binding>>{std::nullopt, integer(3)};
         query.page = db::Page{0, 2};
         return query;
     },
     false,
     "SELECT * FROM [Bairros] WHERE ([Nivel] IS NOT NULL OR ([Nivel] IS NULL AND ([Id] > ?))) ORDER BY "
     "[Nivel], "
     "[Id] OFFSET ? ROWS FETCH NEXT ? ROWS ONLY",
     "SELECT * FROM \"Bairros\" WHERE (\"Nivel\" IS NOT NULL OR (\"Nivel\" IS NULL AND (\"Id\" > ?))) ORDER "
     "BY "
     "\"Nivel\", \"Id\" LIMIT ? OFFSET ?",
     {integer(3), integer(0), integer(2)},
     {integer(3), integer(2), integer(0)}},
};

// The tests are numbered by position in the array, so a case inserted in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Query, Rendering, testing::ValuesIn(kCases));

TEST(Query, ColumnsProbeAndDeleteByKey) {
    // No rows are asked for, yet the result still has its columns, which is all a probe needs.
    EXPECT_EQ(db::render_columns(Dialect::sql_server, table("PessoaFJ")), "SELECT TOP 0 * FROM [PessoaFJ]");
    EXPECT_EQ(db::render_columns(Dialect::sqlite, table("PessoaFJ")), "SELECT * FROM \"PessoaFJ\" LIMIT 0");
    // The DISTINCT and the order of view() are left out, as neither changes which columns there
    // are.
    EXPECT_EQ(db::render_columns(Dialect::sql_server, view()),
              "SELECT TOP 0 * FROM (SELECT [T].[x] AS [a], [T].[y] AS [b] FROM [T]) AS [V]");
    const auto mssql = db::render_delete(Dialect::sql_server, "CategEQP", "IdCatEQP", 7);
    EXPECT_EQ(mssql.sql, "DELETE FROM [CategEQP] WHERE [IdCatEQP] = ?");
    EXPECT_EQ(mssql.values, std::vector<Binding>{integer(7)});
    EXPECT_EQ(db::render_delete(Dialect::sqlite, "CategEQP", "IdCatEQP", 7).sql,
              "DELETE FROM \"CategEQP\" WHERE \"IdCatEQP\" = ?");
}

// The writes in each dialect: the stored row answered by OUTPUT INSERTED (before VALUES or WHERE) or by
// RETURNING (at the end), names quoted, every value a marker; a row of defaults; the row by key, locked on
// SQL Server.
TEST(Query, InsertUpdateAndTheRowByKey) {
    db::Write write;
    // The table's name holds SQL Server's closing quote and the column's name SQLite's. Each is
    // doubled only in the dialect that it would end: Cat]EQP becomes [Cat]]EQP] but stays
    // "Cat]EQP".
    write.table = "Cat]EQP";
    // The value holds quoting characters too, but it turns up only among the bindings, unchanged,
    // and never in the SQL.
    write.values = {{"Grupo\"EQP", text("A']--")}, {"Qtd", integer(2)}};
    write.answered = {"Id", "Grupo\"EQP"};
    write.key = "Id";
    // The insert passes over the key, so 7 is missing from its values; the update and the select
    // by key use it.
    write.key_value = integer(7);
    const auto insert = db::render_insert(Dialect::sql_server, write);
    EXPECT_EQ(insert.sql,
              "INSERT INTO [Cat]]EQP] ([Grupo\"EQP], [Qtd]) OUTPUT INSERTED.[Id], INSERTED.[Grupo\"EQP] "
              "VALUES (?, ?)");
    EXPECT_EQ(insert.values, (std::vector<Binding>{text("A']--"), integer(2)}));
    EXPECT_EQ(db::render_insert(Dialect::sqlite, write).sql,
              "INSERT INTO \"Cat]EQP\" (\"Grupo\"\"EQP\", \"Qtd\") VALUES (?, ?) RETURNING \"Id\", "
              "\"Grupo\"\"EQP\"");
    const auto update = db::render_update(Dialect::sqlite, write);
    EXPECT_EQ(update.sql,
              "UPDATE \"Cat]EQP\" SET \"Grupo\"\"EQP\" = ?, \"Qtd\" = ? WHERE \"Id\" = ? RETURNING \"Id\", "
              "\"Grupo\"\"EQP\"");
    // The key comes last because its marker, in the WHERE, follows those of the SET list.
    EXPECT_EQ(update.values, (std::vector<Binding>{text("A']--"), integer(2), integer(7)}));
    EXPECT_EQ(
        db::render_update(Dialect::sql_server, write).sql,
        "UPDATE [Cat]]EQP] SET [Grupo\"EQP] = ?, [Qtd] = ? OUTPUT INSERTED.[Id], INSERTED.[Grupo\"EQP] WHERE "
        "[Id] = ?");
    // The last argument asks for the lock. UPDLOCK keeps others from locking the row for a change
    // of their own, and HOLDLOCK keeps the lock until the transaction ends. SQLite has no such
    // hints, so the same argument leaves its statement plain.
    EXPECT_EQ(db::render_select_row(Dialect::sql_server, write, true).sql,
              "SELECT [Id], [Grupo\"EQP] FROM [Cat]]EQP] WITH (UPDLOCK, HOLDLOCK) WHERE [Id] = ?");
    EXPECT_EQ(db::render_select_row(Dialect::sqlite, write, true).sql,
              "SELECT \"Id\", \"Grupo\"\"EQP\" FROM \"Cat]EQP\" WHERE \"Id\" = ?");
    // Empty lists, as in () VALUES (), are not valid in either dialect, so a row without values
    // needs DEFAULT VALUES. OUTPUT still comes before it and RETURNING after it.
    write.values.clear();
    EXPECT_EQ(db::render_insert(Dialect::sqlite, write).sql,
              "INSERT INTO \"Cat]EQP\" DEFAULT VALUES RETURNING \"Id\", \"Grupo\"\"EQP\"");
    EXPECT_EQ(db::render_insert(Dialect::sql_server, write).sql,
              "INSERT INTO [Cat]]EQP] OUTPUT INSERTED.[Id], INSERTED.[Grupo\"EQP] DEFAULT VALUES");
}

// Every operation of a selection's expressions, nested, over a join, in each dialect: names quoted by the
// dialect, a column without its table bracketed in both, constants as the declaration wrote them.
TEST(Query, JoinedSelectionWithComputedColumns) {
    namespace sql = db::sql;
    // Adds G to a CASE that gives 4 when the other column is 1 and 0 otherwise. The sum brings its
    // own parentheses, so it stays one operand inside the conversion to text.
    const auto group =
        sql::sum(sql::loose_column("G"), sql::when_equal(sql::loose_column("S\xC3\xAD"), sql::integer(1),
                                                         sql::integer(4), sql::integer(0)));
    // The base table, then the joins with the two columns each compares, then the columns with
    // their aliases. Joins are written in this order, and a later one may use a table joined
    // before it, as E does through P. The number given to as_text is the greatest length:
    // nvarchar(30) on SQL Server, a SUBSTR of 30 characters on SQLite.
    const db::Selection joined{
        "N",
        {{"P", sql::column("N", "IdP"), sql::column("P", "Id")},
         {"E", sql::column("P", "UF"), sql::column("E", "UF")}},
        {{sql::column("N", "Id"), "Id"},
         {sql::trimmed_end(sql::concatenation({sql::as_text(group, 30), sql::text("it's"),
                                               sql::trimmed_end(sql::as_text(sql::column("E", "C"), 5))})),
          "Code"},
         {sql::when_equal(sql::column("N", "X"), sql::integer(1), sql::national_text("Sim")), "Mark"}}};
    db::Query query;
    query.table = "J";
    query.selection = &joined;
    EXPECT_EQ(
        db::render_columns(Dialect::sql_server, query),
        "SELECT TOP 0 * FROM (SELECT [N].[Id] AS [Id], RTRIM(CONVERT(nvarchar(30), ([G] + CASE WHEN "
        "[S\xC3\xAD] = 1 THEN 4 ELSE 0 END)) + 'it''s' + RTRIM(CONVERT(nvarchar(5), [E].[C]))) AS [Code], "
        "CASE WHEN [N].[X] = 1 THEN N'Sim' END AS [Mark] FROM [N] INNER JOIN [P] ON [N].[IdP] = [P].[Id] "
        "INNER JOIN [E] ON [P].[UF] = [E].[UF]) AS [J]");
    // SQLite joins texts with || where SQL Server uses +, and has no N prefix, so national_text
    // gives plain 'Sim'. In both dialects a when_equal without its last argument writes no ELSE,
    // and the column is null when the values differ.
    EXPECT_EQ(
        db::render_columns(Dialect::sqlite, query),
        "SELECT * FROM (SELECT \"N\".\"Id\" AS \"Id\", RTRIM(SUBSTR(CAST(([G] + CASE WHEN [S\xC3\xAD] = 1 "
        "THEN 4 ELSE 0 END) AS TEXT), 1, 30) || 'it''s' || RTRIM(SUBSTR(CAST(\"E\".\"C\" AS TEXT), 1, 5))) "
        "AS \"Code\", CASE WHEN \"N\".\"X\" = 1 THEN 'Sim' END AS \"Mark\" FROM \"N\" INNER JOIN \"P\" ON "
        "\"N\".\"IdP\" = \"P\".\"Id\" INNER JOIN \"E\" ON \"P\".\"UF\" = \"E\".\"UF\") AS \"J\" LIMIT 0");
}

TEST(Query, IdentifiersQuotedWithClosingQuoteDoubled) {
    const auto& mssql = db::sql_dialect(Dialect::sql_server);
    EXPECT_EQ(mssql.quote("Ag\xC3\xAAncia"), "[Ag\xC3\xAAncia]");
    // Only the closing character can end the name early, so it is the one that gets doubled.
    EXPECT_EQ(mssql.quote("a]b"), "[a]]b]");
    EXPECT_EQ(db::sql_dialect(Dialect::sqlite).quote("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(mssql.text_literal("it's"), "N'it''s'");
}

TEST(Query, CaselessPrefixStopsAtTheFirstCharacterWithCase) {
    // The prefix runs up to the first character that may have another case, so every text equal to
    // the value apart from case starts with it, which makes it fit to bound a range. 12AB gives
    // 12, because 12ab must match too; ANA gives nothing to bound by. Characters beyond ASCII and
    // the control character 7F end it as well.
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

TEST(Query, StarsToPercentReplacesOnlyAsterisks) {
    EXPECT_EQ(db::stars_to_percent("A*B*"), "A%B%");
    // The wildcards of LIKE pass through without an escape, so a % or _ in the text goes on acting
    // as one.
    EXPECT_EQ(db::stars_to_percent("50%_[x]"), "50%_[x]");
    EXPECT_EQ(db::stars_to_percent("**"), "%%");
    EXPECT_EQ(db::stars_to_percent(""), "");
}

} // namespace
