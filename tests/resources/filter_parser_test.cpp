// The row filter: the SQL and values it renders for both dialects, the filters it refuses and why, its
// bounds, and the rows its conditions find in a real SQLite database.
#include "db/sqlite_connection.h"
#include "resources/filter_parser.h"

#include "support/temp_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using FilterValue = db::Binding;
using db::TypeKind;
using resources::BadOption;

// The filter parsed alone, as the only condition of a query.
db::Conditions parse(std::string_view text, const std::vector<db::FilterColumn>& columns) {
    // The parser gets the same object that its result is pushed into, so both are returned
    // together. When a filter is refused, the exception leaves before the push and the caller gets
    // nothing.
    db::Conditions where;
    where.all.push_back(resources::parse_filter(text, columns, where));
    return where;
}

// Hands back, through values, what the placeholders stand for, in the order of the question marks.
// FilterRows relies on that order when it binds the vector as it comes.
std::string render(const db::Conditions& where, db::Dialect dialect, std::vector<FilterValue>& values) {
    return db::render_conditions(dialect, where, values);
}

// Built once and shared by reference. The mixed case of the names matters, because the rendered
// SQL must show this spelling and not the filter's. The last name is split into two literals
// because a hexadecimal escape takes in every hex digit after it, and the d of digo is one.
const std::vector<db::FilterColumn>& columns() {
    static const std::vector<db::FilterColumn> list = {{"Nome", TypeKind::text},
                                                       {"Sigla", TypeKind::fixed_text},
                                                       {"Qtd", TypeKind::integer},
                                                       {"Valor", TypeKind::decimal},
                                                       {"Taxa", TypeKind::real},
                                                       {"Ativo", TypeKind::bit},
                                                       {"Dia", TypeKind::date},
                                                       {"Quando", TypeKind::date_time},
                                                       {"Hora", TypeKind::time},
                                                       {"Chave", TypeKind::guid},
                                                       {"Obs", TypeKind::unknown},
                                                       {"Foto", TypeKind::image},
                                                       {"C\xC3\xB3"
                                                        "digo",
                                                        TypeKind::text}};
    return list;
}

FilterValue text(std::string value) {
    return FilterValue{false, 0, std::move(value)};
}
// An expected value bound as an integer. integer(5) and text("5") differ in all three fields,
// which is how the cases tell a whole number from a decimal, since decimals are bound as text.
FilterValue integer(std::int64_t value) {
    return FilterValue{true, value, {}};
}

// One filter and what each dialect must make of it. Because an empty SQL Server list falls back to
// the SQLite one, a case cannot ask for no values on SQL Server while expecting some on SQLite.
struct Rendered {
    const char* filter;
    const char* sqlite;
    const char* sql_server;
    std::vector<FilterValue> sqlite_values;
    std::vector<FilterValue> sql_server_values; // empty: the same as on SQLite
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Rendered. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Rendered& rendered, std::ostream* out) {
    *out << rendered.filter;
}

class FilterRendering : public ::testing::TestWithParam<Rendered> {};

TEST_P(FilterRendering, GivesTheSqlAndValuesOfEachDialect) {
    const auto& expected = GetParam();
    const auto filter = parse(expected.filter, columns());
    std::vector<FilterValue> values;
    EXPECT_EQ(render(filter, db::Dialect::sqlite, values), expected.sqlite);
    EXPECT_EQ(values, expected.sqlite_values);
    values.clear();
    EXPECT_EQ(render(filter, db::Dialect::sql_server, values), expected.sql_server);
    EXPECT_EQ(values,
              expected.sql_server_values.empty() ? expected.sqlite_values : expected.sql_server_values);
}

INSTANTIATE_TEST_SUITE_P(
    Filter, FilterRendering,
    ::testing::Values(
        // text compared without regard to case: ZUPPER on SQLite, the collation on SQL Server
        Rendered{"Nome eq 'Ana'", R"(("Nome" = ? COLLATE ZUPPER))", "([Nome] = ?)", {text("Ana")}, {}},
        Rendered{"Sigla ne 'O''Brien'",
                 R"(("Sigla" <> ? COLLATE ZUPPER))",
                 "([Sigla] <> ?)",
                 {text("O'Brien")},
                 {}},
        Rendered{"Chave ge 0123ABCD-89ab-cdef-0123-456789abcdef",
                 R"(("Chave" >= ? COLLATE ZUPPER))",
                 "([Chave] >= ?)",
                 {text("0123ABCD-89ab-cdef-0123-456789abcdef")},
                 {}},
        Rendered{"Chave eq '0123abcd-89ab-cdef-0123-456789abcdef'",
                 R"(("Chave" = ? COLLATE ZUPPER))",
                 "([Chave] = ?)",
                 {text("0123abcd-89ab-cdef-0123-456789abcdef")},
                 {}},
        Rendered{"Obs lt 'b'", R"(("Obs" < ? COLLATE ZUPPER))", "([Obs] < ?)", {text("b")}, {}},
        // a time is compared as the text it is kept as
        Rendered{"Hora le '08:30'", R"(("Hora" <= ?))", "([Hora] <= ?)", {text("08:30")}, {}},
        // names match without regard to case, ASCII or not, and are written as the list has them
        Rendered{"nOME eq 'x' and c\xC3\x93"
                 "DIGO eq 'y'",
                 R"((("Nome" = ? COLLATE ZUPPER) AND ("C)"
                 "\xC3\xB3"
                 R"(digo" = ? COLLATE ZUPPER)))",
                 "(([Nome] = ?) AND ([C\xC3\xB3"
                 "digo] = ?))",
                 {text("x"), text("y")},
                 {}},
        // numbers: integers bound as integers, decimals as text, made decimals on SQL Server
        Rendered{"Qtd gt 5 and Qtd le -9223372036854775808",
                 R"((("Qtd" > ?) AND ("Qtd" <= ?)))",
                 "(([Qtd] > ?) AND ([Qtd] <= ?))",
                 {integer(5), integer(INT64_MIN)},
                 {}},
        Rendered{"Valor ge -10.50 or Qtd lt 0.5",
                 R"((("Valor" >= ?) OR ("Qtd" < ?)))",
                 "(([Valor] >= CAST(? AS DECIMAL(38, 19))) OR ([Qtd] < CAST(? AS DECIMAL(38, 19))))",
                 {text("-10.50"), text("0.5")},
                 {}},
        Rendered{"Taxa\tne\t7", R"(("Taxa" <> ?))", "([Taxa] <> ?)", {integer(7)}, {}},
        Rendered{"Ativo eq true or Ativo eq false",
                 R"((("Ativo" = ?) OR ("Ativo" = ?)))",
                 "(([Ativo] = ?) OR ([Ativo] = ?))",
                 {integer(1), integer(0)},
                 {}},
        // dates as each database compares them; a date against a date-time is its midnight; on SQLite a
        // date-time column is read as an instant (ZINSTANT) and the value bound in that form, to 7 digits
        Rendered{"Dia eq 2024-02-29", R"(("Dia" = ?))", "([Dia] = ?)", {text("2024-02-29")}, {}},
        Rendered{"Quando ge 2025-01-31",
                 R"((ZINSTANT("Quando") >= ?))",
                 "([Quando] >= ?)",
                 {text("2025-01-31 00:00:00.0000000")},
                 {text("2025-01-31T00:00:00")}},
        // offsets are converted to UTC, across days and years; fractions lose their trailing zeros on SQL
        // Server, which converts the text to the column's type
        Rendered{"Quando lt 2025-01-31T23:30:00-03:00",
                 R"((ZINSTANT("Quando") < ?))",
                 "([Quando] < ?)",
                 {text("2025-02-01 02:30:00.0000000")},
                 {text("2025-02-01T02:30:00")}},
        Rendered{"Quando gt 2025-01-01T00:30+01:00",
                 R"((ZINSTANT("Quando") > ?))",
                 "([Quando] > ?)",
                 {text("2024-12-31 23:30:00.0000000")},
                 {text("2024-12-31T23:30:00")}},
        Rendered{"Quando eq 2024-02-29T10:00:00.1230Z or Quando in (2024-02-29T10:00:00.000Z, 2024-03-01)",
                 R"(((ZINSTANT("Quando") = ?) OR (ZINSTANT("Quando") IN (?, ?))))",
                 "(([Quando] = ?) OR ([Quando] IN (?, ?)))",
                 {text("2024-02-29 10:00:00.1230000"), text("2024-02-29 10:00:00.0000000"),
                  text("2024-03-01 00:00:00.0000000")},
                 {text("2024-02-29T10:00:00.123"), text("2024-02-29T10:00:00"), text("2024-03-01T00:00:00")}},
        Rendered{"Quando eq null", R"(("Quando" IS NULL))", "([Quando] IS NULL)", {}, {}},
        // not binds tighter than and, and tighter than or; parentheses group; all is parenthesised
        Rendered{"Qtd eq 1 or Qtd eq 2 and not Ativo eq true",
                 R"((("Qtd" = ?) OR (("Qtd" = ?) AND (NOT ("Ativo" = ?)))))",
                 "(([Qtd] = ?) OR (([Qtd] = ?) AND (NOT ([Ativo] = ?))))",
                 {integer(1), integer(2), integer(1)},
                 {}},
        Rendered{"not (Qtd eq 1 or (Qtd eq 2)) and not not Obs eq null",
                 R"(((NOT (("Qtd" = ?) OR ("Qtd" = ?))) AND (NOT (NOT ("Obs" IS NULL)))))",
                 "((NOT (([Qtd] = ?) OR ([Qtd] = ?))) AND (NOT (NOT ([Obs] IS NULL))))",
                 {integer(1), integer(2)},
                 {}},
        Rendered{"Dia ne null", R"(("Dia" IS NOT NULL))", "([Dia] IS NOT NULL)", {}, {}},
        Rendered{"Nome in ('a', 'B') and Qtd in (1,2.5)",
                 R"((("Nome" COLLATE ZUPPER IN (?, ?)) AND ("Qtd" IN (?, ?))))",
                 "(([Nome] IN (?, ?)) AND ([Qtd] IN (?, CAST(? AS DECIMAL(38, 19)))))",
                 {text("a"), text("B"), integer(1), text("2.5")},
                 {}},
        // patterns: wildcards and the escape in the value match themselves; SQLite compares upper case
        Rendered{"startswith(Nome,'50%_a[\\')",
                 R"((ZUPPER("Nome") LIKE ? ESCAPE '\'))",
                 R"(([Nome] LIKE ? ESCAPE '\'))",
                 {text(R"(50\%\_A\[\\%)")},
                 {text(R"(50\%\_a\[\\%)")}},
        Rendered{"contains(Sigla, 'a\xC3\xA7\xC3\xA3o' )",
                 R"((ZUPPER("Sigla") LIKE ? ESCAPE '\'))",
                 R"(([Sigla] LIKE ? ESCAPE '\'))",
                 {text("%A\xC3\x87\xC3\x83O%")},
                 {text("%a\xC3\xA7\xC3\xA3o%")}},
        // a column may be named like a function when it is not called as one
        Rendered{"((Qtd eq 1))", R"(("Qtd" = ?))", "([Qtd] = ?)", {integer(1)}, {}}));

// One refused filter and its message, without the "$filter: " prefix that the test adds. Both are
// std::string, not pointers as in Rendered, because some cases are put together at run time, such
// as the one with 1992 letters.
struct Refused {
    std::string filter;
    std::string message;
};

void PrintTo(const Refused& refused, std::ostream* out) {
    *out << refused.filter;
}

class FilterRefusal : public ::testing::TestWithParam<Refused> {};

// Parsing has to end in BadOption with exactly this message, position included. An exception of
// another type is not caught here, and GoogleTest reports it as a failure of the case.
TEST_P(FilterRefusal, SaysWhatIsWrongAndWhere) {
    try {
        parse(GetParam().filter, columns());
        ADD_FAILURE() << "accepted: " << GetParam().filter;
    } catch (const BadOption& error) {
        EXPECT_EQ(std::string(error.what()), "$filter: " + GetParam().message) << GetParam().filter;
    }
}

// Positions count from 1. In the case with two accented letters before the bad name, that name is
// the 18th character but starts at byte 20. The length case has 9 bytes up to and including its
// opening quote, 1992 letters and a closing quote, 2002 in all. 9999-12-31T23:00-03:00 is refused
// because in UTC it is 02:00 on the first day of the year 10000.
INSTANTIATE_TEST_SUITE_P(
    Filter, FilterRefusal,
    ::testing::Values(
        // the text as a whole
        Refused{"", "the filter is empty"}, Refused{" \t ", "the filter is empty"},
        Refused{"Nome eq '\xFF'", "the filter is not valid UTF-8"},
        Refused{"Nome eq '" + std::string(1992, 'a') + "'", "the filter is longer than 2000 bytes"},
        // names: only listed ones, never a binary column; keywords are lower case
        Refused{"Foo eq 1", "unknown column \"Foo\" at character 1"},
        Refused{"Senha eq 'x'", "unknown column \"Senha\" at character 1"},
        Refused{"Nome eq '\xC3\xA7\xC3\xA3o' or C\xC3\xB6"
                "digo eq 'x'",
                "unknown column \"C\xC3\xB6"
                "digo\" at character 18"}, // characters, not bytes
        Refused{std::string(70, 'x') + " eq 1",
                "unknown column \"" + std::string(64, 'x') + "...\" at character 1"},
        Refused{"Foto eq null",
                "the column \"Foto\" holds binary data and cannot be filtered at character 1"},
        Refused{"Nome EQ 'x'", "expected an operator after \"Nome\" at character 6"},
        Refused{"Qtd eq 1 AND Qtd eq 2", "unexpected \"AND\" at character 10"},
        // syntax
        Refused{"Nome eq ", "expected a value after \"eq\" at the end"},
        Refused{"Nome eq Qtd", "expected a value after \"eq\" at character 9"},
        Refused{"Nome 'x'", "expected an operator after \"Nome\" at character 6"},
        Refused{"'x' eq Nome", "expected a column name at character 1"},
        Refused{"Nome eq 'x' Qtd eq 1", "unexpected \"Qtd\" at character 13"},
        Refused{"Nome eq 'x' 'y'", "unexpected value at character 13"},
        Refused{"Nome eq 'x'; DROP TABLE T", "unexpected \";\" at character 12"},
        Refused{"(Qtd eq 1", "expected \")\" at the end"},
        Refused{"Qtd eq 1)", "unexpected \")\" at character 9"},
        Refused{"Qtd eq 1 and", "expected a column name at the end"},
        Refused{"Nome eq 'abc", "the text value starting at character 9 has no closing quote"},
        Refused{"Nome in 'a'", "expected \"(\" after \"in\" at character 9"},
        Refused{"Nome in ()", "expected a value after \"(\" at character 10"},
        Refused{"Nome in ('a' 'b')", "expected \",\" or \")\" at character 14"},
        Refused{"Nome in ('a', null)", "null cannot be in a list at character 15"},
        Refused{"startswith(Nome 'a')", "expected \",\" at character 17"},
        // values
        Refused{"Qtd eq 1.5e3", "numbers with an exponent are not accepted at character 8"},
        Refused{"Qtd eq 12abc", "malformed number at character 8"},
        Refused{"Qtd eq 1.", "malformed number at character 8"},
        Refused{"Qtd eq - 1", "malformed number at character 8"},
        Refused{"Qtd eq 9223372036854775808", "the number is out of the 64-bit integer range at character 8"},
        Refused{"Valor eq 12345678901234567890.5",
                "the decimal has more than 19 digits before or after its point at character 10"},
        Refused{"Dia eq 2025-02-29", "there is no such date as 2025-02-29 at character 8"},
        Refused{"Dia eq 0000-01-01", "there is no such date as 0000-01-01 at character 8"},
        Refused{"Dia eq 2025-1-01", "malformed date at character 8"},
        Refused{"Quando eq 2025-01-31T10:00",
                "the date-time needs Z or an offset such as +01:00 after its time at character 11"},
        Refused{"Quando eq 2025-01-31T24:00Z", "there is no such time of day at character 11"},
        Refused{"Quando eq 2025-01-31T10:00:60Z", "there is no such time of day at character 11"},
        Refused{"Quando eq 2025-01-31T10:00:00.12345678Z",
                "the date-time has more than 7 digits of a second at character 11"},
        Refused{"Quando eq 2025-01-31T10:00+3:00", "malformed date-time at character 11"},
        Refused{"Quando lt 9999-12-31T23:00-03:00",
                "the date-time falls outside the years 0001 to 9999 in UTC at character 11"},
        Refused{"Chave eq 0123abcd-89ab-cdef-0123-456789abcdefx",
                "the GUID at character 10 is followed by something unexpected"},
        // a value must suit its column's kind
        Refused{"Qtd eq 'x'", "cannot compare the number column \"Qtd\" with a text value at character 8"},
        Refused{"Nome eq 5", "cannot compare the text column \"Nome\" with a number value at character 9"},
        Refused{"Ativo eq 1",
                "cannot compare the boolean column \"Ativo\" with a number value at character 10"},
        Refused{"Dia eq 2025-01-31T00:00Z",
                "cannot compare the date column \"Dia\" with a date-time value at character 8"},
        Refused{"Quando eq '2025-01-31'",
                "cannot compare the date-time column \"Quando\" with a text value at character 11"},
        Refused{"Hora eq 10", "cannot compare the time column \"Hora\" with a number value at character 9"},
        Refused{"Nome in ('a', 2)",
                "cannot compare the text column \"Nome\" with a number value at character 15"},
        Refused{
            "Chave eq 'abc'",
            "the GUID column \"Chave\" cannot be compared with a text that is not a GUID at character 10"},
        Refused{"Qtd gt null", "null can only be compared with eq or ne, not \"gt\" at character 5"},
        Refused{"startswith(Qtd,'1')", "startswith needs a text column, and \"Qtd\" is a number column"},
        Refused{"contains(Chave,'1')", "contains needs a text column, and \"Chave\" is a GUID column"},
        Refused{"contains(Nome, 5)", "contains needs a text value, not a number at character 16"}));

// Joins count copies of piece with the separator only between them: repeated("1", 3, ",") is
// 1,1,1. A count of 0 gives an empty string.
std::string repeated(std::string_view piece, int count, std::string_view separator = {}) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += separator;
        out += piece;
    }
    return out;
}

// Each limit is tried from both sides, since a refusal at 33 levels says little unless 32 are
// accepted.
TEST(FilterBounds, NestingUpToTheDepthIsAcceptedOneMoreIsNot) {
    const auto nested = [](int depth) { return repeated("(", depth) + "Qtd eq 1" + repeated(")", depth); };
    EXPECT_NO_THROW(parse(nested(32), columns()));
    EXPECT_THROW(parse(nested(33), columns()), BadOption);
    // not counts as a level too, alone and with parentheses
    EXPECT_NO_THROW(parse(repeated("not ", 32) + "Qtd eq 1", columns()));
    EXPECT_THROW(parse(repeated("not ", 33) + "Qtd eq 1", columns()), BadOption);
    // Seventeen pairs of not and parenthesis make 34 levels. Either kind counted alone would be 17
    // and pass, so the refusal shows that they are added up.
    EXPECT_THROW(parse(repeated("not (", 17) + "Qtd eq 1" + repeated(")", 17), columns()), BadOption);
    // deep nesting of any length ends in the same refusal, never in a deep recursion
    try {
        // With 1999 bytes the text stays within the 2000 allowed, so it is refused for its depth
        // and not its length. The message names character 33, the first parenthesis over the
        // limit, so the missing closing ones never come into it.
        parse(repeated("(", 1999), columns());
        ADD_FAILURE() << "accepted";
    } catch (const BadOption& error) {
        EXPECT_STREQ(error.what(), "$filter: the filter nests deeper than 32 levels at character 33");
    }
}

TEST(FilterBounds, AtMostAHundredComparisonsAndValues) {
    std::vector<FilterValue> values;
    // A hundred comparisons of 8 bytes and 99 separators of 4 make 1196 bytes. That is well below
    // the length limit, so the refusal of 101 comparisons, at 1208 bytes, comes from their number.
    const auto hundred = parse(repeated("Qtd eq 1", 100, " or "), columns());
    render(hundred, db::Dialect::sqlite, values);
    EXPECT_EQ(values.size(), 100u);
    EXPECT_THROW(parse(repeated("Qtd eq 1", 101, " or "), columns()), BadOption);
    // the values of a list count one by one
    EXPECT_NO_THROW(parse("Qtd in (" + repeated("1", 100, ",") + ")", columns()));
    try {
        // The comparison before the list takes one of the hundred, so the list's hundredth value
        // is one too many. The first value stands at character 22 and each next one two further
        // on, which puts the hundredth at 22 + 2 * 99 = 220.
        parse("Qtd eq 1 and Qtd in (" + repeated("1", 100, ",") + ")", columns());
        ADD_FAILURE() << "accepted";
    } catch (const BadOption& error) {
        EXPECT_STREQ(error.what(),
                     "$filter: the filter has more than 100 comparisons and values at character 220");
    }
}

// The filters' rows in a real SQLite database, the rendered condition joined with another one by AND.
class FilterRows : public ::testing::Test {
protected:
    // Each test gets a new fixture object and so its own database. The rows are made for the edge
    // cases: row 3 has NULL in Sigla and both dates, row 4 in Qtd and Obs, row 2 keeps a trailing
    // blank in Sigla, and the Obs texts contain characters that are special in LIKE patterns.
    void SetUp() override {
        testing_files::make_database(folder / "test.db", R"(
            CREATE TABLE Itens (Id int PRIMARY KEY, Nome nvarchar(40), Sigla char(3), Qtd int,
                                Valor decimal(12,2), Ativo bit, Dia date, Quando datetime,
                                Chave uniqueidentifier, Obs nvarchar(100));
            INSERT INTO Itens VALUES (1, 'José Silva', 'ABC', 5, 10.5, 1, '2025-01-31', '2025-01-31 10:00:00',
                                      '0123abcd-0000-0000-0000-000000000001', '50% off');
            INSERT INTO Itens VALUES (2, 'ana', 'xy ', 12, 2.25, 0, '2024-02-29', '2024-02-29 23:59:59.5',
                                      '0123abcd-0000-0000-0000-000000000002', 'a_b');
            INSERT INTO Itens VALUES (3, 'O''Brien; --', NULL, -3, 100, 1, NULL, NULL, NULL, '[x]\ end');
            INSERT INTO Itens VALUES (4, 'Ana Maria', 'abc', NULL, 0.5, 0, '2025-02-01', '2025-02-01 02:30:00',
                                      '0123abcd-0000-0000-0000-000000000004', NULL);
        )");
        connection = db::open_sqlite(folder / "test.db");
    }

    // Takes a filter the whole way: parse, render, prepare, bind, step. The Ids come back in
    // ascending order, so a test can compare them with a plain list.
    std::vector<int> ids(const std::string& filter_text) {
        // Has to be kept in step with the table Itens, as the rendered SQL uses these names. Id is
        // not listed, so a filter that names it is refused as an unknown column.
        const std::vector<db::FilterColumn> listed = {
            {"Nome", TypeKind::text},        {"Sigla", TypeKind::fixed_text}, {"Qtd", TypeKind::integer},
            {"Valor", TypeKind::decimal},    {"Ativo", TypeKind::bit},        {"Dia", TypeKind::date},
            {"Quando", TypeKind::date_time}, {"Chave", TypeKind::guid},       {"Obs", TypeKind::text}};
        std::vector<FilterValue> values;
        const auto condition = render(parse(filter_text, listed), db::Dialect::sqlite, values);
        // The added condition is true for all rows, as their Ids run from 1 to 4. It puts a
        // placeholder after the filter's own: if the filter gave one value too few or too many,
        // the 0 pushed last would no longer meet its question mark.
        auto statement =
            connection->prepare("SELECT Id FROM Itens WHERE " + condition + " AND Id > ? ORDER BY Id");
        values.push_back({true, 0, {}});
        db::bind(*statement, values);
        std::vector<int> found;
        while (statement->step())
            found.push_back(static_cast<int>(statement->integer(0)));
        return found;
    }

    // Has to be declared before connection. Members are destroyed in reverse order, so the
    // database is closed before the folder that holds its file is given up.
    testing_files::TempFolder folder;
    std::unique_ptr<db::Connection> connection;
};

using Ids = std::vector<int>;

TEST_F(FilterRows, TextIgnoresCaseAndTrailingBlanks) {
    EXPECT_EQ(ids("nome eq 'ANA'"), Ids({2}));
    EXPECT_EQ(ids("Nome eq 'JOSÉ SILVA'"), Ids({1}));
    // Equality and its opposite look at the whole text, so Ana Maria in row 4 counts as different
    // from ana.
    EXPECT_EQ(ids("Nome ne 'ana'"), Ids({1, 3, 4}));
    EXPECT_EQ(ids("Sigla eq 'abc'"), Ids({1, 4}));
    // Stored as xy with a blank after it and asked for as XY, so both the case and the padding
    // have to be ignored.
    EXPECT_EQ(ids("Sigla eq 'XY'"), Ids({2}));
    EXPECT_EQ(ids("Nome in ('ANA', 'ana maria', 'nobody')"), Ids({2, 4}));
    // J and O lie between B and P, while ana and Ana Maria both sort before B whatever their case.
    EXPECT_EQ(ids("Nome gt 'B' and Nome lt 'P'"), Ids({1, 3}));
    EXPECT_EQ(ids("Chave eq 0123ABCD-0000-0000-0000-000000000001"), Ids({1}));
    EXPECT_EQ(ids("Chave in ('0123ABCD-0000-0000-0000-000000000002')"), Ids({2}));
}

TEST_F(FilterRows, NumbersCompareAsNumbers) {
    EXPECT_EQ(ids("Qtd ge 5 and Qtd lt 12"), Ids({1}));
    EXPECT_EQ(ids("Qtd gt -4"), Ids({1, 2, 3}));
    // The decimal is bound as text, yet the comparison is numeric: the column's declared type
    // gives it numeric affinity, which SQLite applies to the bound text first. Row 4 has no Qtd
    // and so matches none of these comparisons.
    EXPECT_EQ(ids("Qtd gt 4.5"), Ids({1, 2}));
    EXPECT_EQ(ids("Valor gt 2.25"), Ids({1, 3})); // 100 > 2.25 as numbers, not as texts
    EXPECT_EQ(ids("Valor le 2.25"), Ids({2, 4}));
    EXPECT_EQ(ids("Valor eq 10.50"), Ids({1}));
    EXPECT_EQ(ids("Qtd in (5, -3, 99)"), Ids({1, 3}));
    EXPECT_EQ(ids("Valor in (0.5, 100)"), Ids({3, 4}));
    EXPECT_EQ(ids("Ativo eq true"), Ids({1, 3}));
}

TEST_F(FilterRows, DatesAndDateTimes) {
    EXPECT_EQ(ids("Dia ge 2025-01-01"), Ids({1, 4}));
    EXPECT_EQ(ids("Dia lt 2025-02-01"), Ids({1, 2}));
    EXPECT_EQ(ids("Quando ge 2025-01-31"), Ids({1, 4}));
    EXPECT_EQ(ids("Quando eq 2025-01-31T07:00:00-03:00"), Ids({1}));
    // 23:30 at -03:00 is 02:30 UTC on 1 February, exactly the time of row 4. Together with the
    // next line this pins the boundary: lt leaves the row out and le takes it in.
    EXPECT_EQ(ids("Quando lt 2025-01-31T23:30-03:00"), Ids({1, 2}));
    EXPECT_EQ(ids("Quando le 2025-01-31T23:30-03:00"), Ids({1, 2, 4}));
    // The row has .5 and the filter .500. Both sides are brought to seven digits before they are
    // compared; as plain texts they would differ.
    EXPECT_EQ(ids("Quando eq 2024-02-29T23:59:59.500Z"), Ids({2}));
    // A bare date means its midnight and not the whole day, so row 4, at 02:30 on that day, does
    // not match.
    EXPECT_EQ(ids("Quando eq 2025-02-01"), Ids({}));
}

TEST_F(FilterRows, NullNotAndGrouping) {
    EXPECT_EQ(ids("Qtd eq null"), Ids({4}));
    EXPECT_EQ(ids("Obs ne null"), Ids({1, 2, 3}));
    // The first part keeps rows 1, 2 and 3, the second keeps rows 2 and 4, and only row 2 is in
    // both.
    EXPECT_EQ(ids("not (Qtd eq null) and not Ativo eq true"), Ids({2}));
    // a null column matches no comparison with a value, nor its negation
    EXPECT_EQ(ids("not Qtd eq 5"), Ids({2, 3}));
    EXPECT_EQ(ids("Ativo eq false and (Qtd eq 12 or Qtd eq null)"), Ids({2, 4}));
    EXPECT_EQ(ids("Ativo eq false and Qtd eq 12 or Qtd eq null"), Ids({2, 4}));
    // The parentheses decide the answer here. Without them, and would bind first, and row 2, with
    // Qtd 12 but Ativo 0, would be found as well.
    EXPECT_EQ(ids("Ativo eq true and (Qtd eq 5 or Qtd eq 12)"), Ids({1}));
}

TEST_F(FilterRows, PatternsMatchWildcardsAndTheEscapeLiterally) {
    EXPECT_EQ(ids("startswith(Nome,'ana')"), Ids({2, 4}));
    EXPECT_EQ(ids("contains(Nome,'SÉ')"), Ids({1}));
    EXPECT_EQ(ids("contains(Obs,'%')"), Ids({1}));
    EXPECT_EQ(ids("contains(Obs,'0%')"), Ids({1}));
    // Row 1 contains 0%, which an unescaped underscore would match, as it stands for any one
    // character. No row contains a real 0_.
    EXPECT_EQ(ids("contains(Obs,'0_')"), Ids({}));
    EXPECT_EQ(ids("contains(Obs,'_')"), Ids({2}));
    EXPECT_EQ(ids("startswith(Obs,'a_')"), Ids({2}));
    EXPECT_EQ(ids("contains(Obs,'[x]')"), Ids({3}));
    // The two backslashes of the C++ literal are one in the filter, the one before end in row 3.
    // The pattern finds it only if the escape character is itself escaped.
    EXPECT_EQ(ids("contains(Obs,'\\ e')"), Ids({3}));
    // An empty prefix gives the pattern % alone, which matches any text. Row 4 is missing because
    // its Obs is NULL.
    EXPECT_EQ(ids("startswith(Obs,'')"), Ids({1, 2, 3}));
}

// Several of these values would change the statement if they were pasted into its SQL. They reach
// the database as bound parameters instead, so all they can do is equal a stored text or not.
TEST_F(FilterRows, QuotesAndSqlInValuesAreOnlyValues) {
    EXPECT_EQ(ids("Nome eq 'O''Brien; --'"), Ids({3}));
    EXPECT_EQ(ids("contains(Nome,'; --')"), Ids({3}));
    // The doubled quote inside the outer ones stands for a single quote, so the value is ' or 1=1
    // -- and no row has that name.
    EXPECT_EQ(ids("Nome eq ''' or 1=1 --'"), Ids({}));
    EXPECT_EQ(ids("Nome eq 'x'') OR (1=1'"), Ids({}));
    EXPECT_EQ(ids("Nome eq 'x\" OR \"1\"=\"1'"), Ids({}));
    EXPECT_EQ(ids("Obs eq '[x]\\ end'"), Ids({3}));
    // The first value runs up to the quote after the two dashes, with the DROP statement inside
    // it. Only the second value, ana, matches a row.
    EXPECT_EQ(ids("Nome in ('ana''); DROP TABLE Itens; --', 'ana')"), Ids({2}));
    EXPECT_EQ(ids("Qtd ne null"), Ids({1, 2, 3})); // the table is still there
}

} // namespace
