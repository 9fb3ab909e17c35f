// The SQLite backend against real database files: opening rules, statements, type kinds, ZUPPER.
#include "db/query.h"
#include "db/sqlite_connection.h"

#include "support/manual_clock.h"
#include "support/temp_files.h"
#include "text/upper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using db::TypeKind;
using testing_files::make_database;
using testing_files::TempFolder;
using testing_files::write_file;

// A limit `from_now` away on the process's steady clock.
timing::Deadline steady_deadline(std::chrono::steady_clock::duration from_now) {
    const auto& clock = *timing::steady_clock();
    return {clock.now() + from_now, &clock};
}

// Whether the step stopped at its connection's time limit, as a db::Error of kind timed_out.
bool stopped_by_time_limit(db::Statement& statement) {
    try {
        statement.step();
    } catch (const db::Error& e) {
        return e.kind == db::ErrorKind::timed_out;
    }
    return false;
}

// A column type as written in CREATE TABLE, and the kind that db::kind_from_declared_type() must
// read from it.
struct DeclaredType {
    const char* declared;
    TypeKind kind;
};

class SqliteDeclaredTypes : public ::testing::TestWithParam<DeclaredType> {};

// The declared text is added to the failure message because the generated test names carry only an
// index.
TEST_P(SqliteDeclaredTypes, MapToTheSqlServerTypeKind) {
    EXPECT_EQ(db::kind_from_declared_type(GetParam().declared), GetParam().kind) << GetParam().declared;
}

// Every pair runs as a test of its own. Together they show that letter case, brackets around the
// name and blanks near the parentheses do not matter. The length matters for varbinary, where
// "(max)" gives image and "(16)" gives binary. Note that float maps to decimal while real has its
// own kind.
INSTANTIATE_TEST_SUITE_P(
    Sqlite, SqliteDeclaredTypes,
    ::testing::Values(
        DeclaredType{"char(10)", TypeKind::fixed_text}, DeclaredType{"NCHAR(2)", TypeKind::fixed_text},
        DeclaredType{"char", TypeKind::fixed_text}, DeclaredType{"varchar(60)", TypeKind::text},
        DeclaredType{"NVARCHAR(MAX)", TypeKind::text}, DeclaredType{"nvarchar (max)", TypeKind::text},
        DeclaredType{"text", TypeKind::text}, DeclaredType{"ntext", TypeKind::text},
        DeclaredType{"[nvarchar](50)", TypeKind::text}, DeclaredType{"uniqueidentifier", TypeKind::guid},
        DeclaredType{"bit", TypeKind::bit}, DeclaredType{"tinyint", TypeKind::integer},
        DeclaredType{"smallint", TypeKind::integer}, DeclaredType{"INT", TypeKind::integer},
        DeclaredType{"bigint", TypeKind::integer}, DeclaredType{"decimal(12, 2)", TypeKind::decimal},
        DeclaredType{"numeric(18,4)", TypeKind::decimal}, DeclaredType{"money", TypeKind::decimal},
        DeclaredType{"smallmoney", TypeKind::decimal}, DeclaredType{"float", TypeKind::decimal},
        DeclaredType{"float(53)", TypeKind::decimal}, DeclaredType{"real", TypeKind::real},
        DeclaredType{"date", TypeKind::date}, DeclaredType{"time(3)", TypeKind::time},
        DeclaredType{"datetime", TypeKind::date_time}, DeclaredType{"datetime2(7)", TypeKind::date_time},
        DeclaredType{"smalldatetime", TypeKind::date_time}, DeclaredType{"image", TypeKind::image},
        DeclaredType{"varbinary(max)", TypeKind::image}, DeclaredType{"VARBINARY( MAX )", TypeKind::image},
        DeclaredType{"varbinary(16)", TypeKind::binary}, DeclaredType{"binary(8)", TypeKind::binary},
        DeclaredType{"rowversion", TypeKind::binary}, DeclaredType{"timestamp", TypeKind::binary},
        DeclaredType{"xml", TypeKind::unknown}, DeclaredType{"sql_variant", TypeKind::unknown},
        DeclaredType{"datetimeoffset", TypeKind::unknown}, DeclaredType{"", TypeKind::unknown},
        // names that merely start like a known one are not it
        DeclaredType{"integerish", TypeKind::unknown}, DeclaredType{"dates", TypeKind::unknown}));

// Gives each test a new folder, a new database file and an open connection, so rows written by one
// test are not seen by another.
class SqliteStatementTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests below count on these two rows: row 1 has a value in every column, while row 2
        // has only Id, Valor and Ativo, the rest being NULL. A third row or other values would
        // change the ids and counts they expect.
        make_database(folder / "test.db", R"(
            CREATE TABLE Tipos (Id int PRIMARY KEY, Nome nvarchar(40), Sigla char(3), Valor money,
                                Taxa real, Quando datetime, Foto image, Ativo bit);
            INSERT INTO Tipos VALUES (1, 'José', 'ABC', 2.5, 0.25, '2024-01-31 10:20:30', x'00FF41', 1);
            INSERT INTO Tipos VALUES (2, NULL, NULL, 100, NULL, NULL, NULL, 0);
        )");
        connection = db::open_sqlite(folder / "test.db");
    }

    // All rows of a one-column query as text, "NULL" for null cells.
    std::vector<std::string> column_texts(db::Statement& statement) {
        // Steps the statement to its end, so the caller can bind new values and run it again. Each
        // cell is copied into a string of its own before the next step moves the row on.
        std::vector<std::string> texts;
        while (statement.step())
            texts.emplace_back(statement.is_null(0) ? "NULL" : std::string(statement.text(0)));
        return texts;
    }

    // Declared before the connection so that it is destroyed after it: members go in reverse
    // order, and the connection is released while the folder object still exists.
    TempFolder folder;
    std::unique_ptr<db::Connection> connection;
};

TEST_F(SqliteStatementTest, ReadsCellsWithTheKindsOfTheirDeclaredTypes) {
    auto statement = connection->prepare("SELECT * FROM Tipos WHERE Id = ?");
    // Parameters are numbered from 1 and columns from 0, as in SQLite's own interface.
    statement->bind_int(1, 1);
    ASSERT_TRUE(statement->step());
    // Fatal on a mismatch, because the loop below reads exactly eight columns.
    ASSERT_EQ(statement->column_count(), 8);
    const std::pair<const char*, TypeKind> expected[] = {
        {"Id", TypeKind::integer},    {"Nome", TypeKind::text}, {"Sigla", TypeKind::fixed_text},
        {"Valor", TypeKind::decimal}, {"Taxa", TypeKind::real}, {"Quando", TypeKind::date_time},
        {"Foto", TypeKind::image},    {"Ativo", TypeKind::bit}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(statement->column(i).name, expected[i].first);
        EXPECT_EQ(statement->column(i).kind, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(statement->integer(0), 1);
    EXPECT_EQ(statement->text(0), "1"); // numbers read as text give their text form
    EXPECT_EQ(statement->text(1), "José");
    EXPECT_DOUBLE_EQ(statement->real(3), 2.5);
    EXPECT_EQ(statement->text(3), "2.5");
    EXPECT_EQ(statement->text(5), "2024-01-31 10:20:30");
    // The length is given because the bytes begin with a zero; without it the view would end there
    // and be empty.
    EXPECT_EQ(statement->blob(6), std::string_view("\x00\xFF\x41", 3));
    EXPECT_FALSE(statement->is_null(1));
    EXPECT_FALSE(statement->step());
}

TEST_F(SqliteStatementTest, MaxTypesAreDeclaredInQuotes) {
    // SQLite takes only numbers between a type's parentheses, so "(max)" types are written quoted; the
    // quotes do not reach the declared type.
    connection->prepare(R"sql(CREATE TABLE Arquivos (Obs [nvarchar(max)], Dados "varbinary(max)"))sql")
        ->execute();
    auto statement = connection->prepare("SELECT Obs, Dados FROM Arquivos");
    // The table is empty and no step was made, so the kind can only come from the declared type.
    EXPECT_EQ(statement->column(0).kind, TypeKind::text);
    EXPECT_EQ(statement->column(1).kind, TypeKind::image);
}

TEST_F(SqliteStatementTest, NullCellsAreNullWhateverTheirType) {
    auto statement = connection->prepare("SELECT Nome, Taxa, Foto, Ativo FROM Tipos WHERE Id = 2");
    ASSERT_TRUE(statement->step());
    EXPECT_TRUE(statement->is_null(0));
    EXPECT_TRUE(statement->is_null(1));
    EXPECT_TRUE(statement->is_null(2));
    // Ativo holds 0 in this row, which must read as a value and not be mistaken for NULL.
    EXPECT_FALSE(statement->is_null(3));
    EXPECT_EQ(statement->integer(3), 0);
}

TEST_F(SqliteStatementTest, ComputedColumnsTakeTheirKindFromEachRowsValue) {
    // The columns of a VALUES list have no declared type, so nothing but the stored value can give
    // the kind. It therefore changes from row to row within one result.
    auto statement =
        connection->prepare("SELECT column1 AS v FROM (VALUES (7), (2.5), ('texto'), (x'01'), (NULL))");
    const TypeKind expected[] = {TypeKind::integer, TypeKind::decimal, TypeKind::text, TypeKind::image,
                                 TypeKind::unknown};
    for (const TypeKind kind : expected) {
        ASSERT_TRUE(statement->step());
        // Reading the cell as text first must not disturb the kind taken from the stored value.
        (void)statement->text(0);
        // Asked after the text read on purpose: SQLite may convert a cell in place when it is read
        // as another type, and a kind looked up only then could come out as text for the 7 and the
        // 2.5.
        EXPECT_EQ(statement->column(0).kind, kind);
        EXPECT_EQ(statement->column(0).name, "v");
    }
    EXPECT_FALSE(statement->step());
    EXPECT_FALSE(statement->step()); // stays finished: no silent re-run of the query
}

TEST_F(SqliteStatementTest, ExecuteReportsChangedRowsAndRunsAgainWithNewBindings) {
    auto insert = connection->prepare("INSERT INTO Tipos (Id, Nome) VALUES (?, ?)");
    for (int id = 10; id < 13; ++id) {
        insert->bind_int(1, id);
        insert->bind_text(2, "n" + std::to_string(id));
        // The same prepared statement runs three times with only new bindings in between; no
        // reset() is needed after execute().
        EXPECT_EQ(insert->execute(), 1);
    }
    auto remove = connection->prepare("DELETE FROM Tipos WHERE Id >= ?");
    remove->bind_int(1, 12);
    // Of the ids 10, 11 and 12 only the last is at or above 12. The next run, from 10 up, removes
    // the remaining two, and rows 1 and 2 of the fixture stay.
    EXPECT_EQ(remove->execute(), 1);
    remove->bind_int(1, 10);
    // SQLite's own change counter is not cleared by a query, so it would still say 2 when the
    // SELECT that follows is run.
    EXPECT_EQ(remove->execute(), 2);
    // A query run through execute changes nothing, whatever the previous statement changed.
    EXPECT_EQ(connection->prepare("SELECT * FROM Tipos")->execute(), 0);
    // Nothing was bound anew: the earlier value 10 still holds for this run.
    EXPECT_EQ(remove->execute(), 0); // nothing left to delete
}

TEST_F(SqliteStatementTest, BindingAfterStepRestartsTheQuery) {
    auto statement = connection->prepare("SELECT Nome FROM Tipos WHERE Id = ?");
    statement->bind_int(1, 1);
    EXPECT_EQ(column_texts(*statement), std::vector<std::string>{"José"});
    // The first run went to its end and no reset() is called; the new binding alone makes the
    // statement start over.
    statement->bind_int(1, 2);
    EXPECT_EQ(column_texts(*statement), std::vector<std::string>{"NULL"});
}

TEST_F(SqliteStatementTest, EmptyTextBindsAsEmptyNotNull) {
    auto statement = connection->prepare("SELECT ? IS NULL, length(?)");
    // A default string_view has a null data pointer, and SQLite binds a null text pointer as NULL.
    // The second parameter, "", is empty too but has a real pointer; both must arrive as empty
    // text.
    statement->bind_text(1, std::string_view{});
    statement->bind_text(2, "");
    ASSERT_TRUE(statement->step());
    // 0 is the answer of IS NULL for a value that is not NULL.
    EXPECT_EQ(statement->integer(0), 0);
    EXPECT_EQ(statement->integer(1), 0);
}

TEST_F(SqliteStatementTest, FailuresCarryTheDatabasesMessage) {
    try {
        // SQLite looks up tables while it compiles, so this fails in prepare(). The duplicate key
        // further down is found only when the insert runs, so there execute() throws.
        connection->prepare("SELECT * FROM Missing");
        FAIL() << "prepared a query on a missing table";
    } catch (const db::Error& e) {
        EXPECT_STREQ(e.what(), "no such table: Missing");
    }
    auto insert = connection->prepare("INSERT INTO Tipos (Id) VALUES (1)");
    try {
        insert->execute();
        FAIL() << "inserted a duplicate key";
    } catch (const db::Error& e) {
        EXPECT_STREQ(e.what(), "UNIQUE constraint failed: Tipos.Id");
    }
    auto statement = connection->prepare("SELECT ?");
    // The statement has a single parameter, so index 2 is out of range.
    EXPECT_THROW(statement->bind_int(2, 1), db::Error);
    EXPECT_THROW(statement->text(0), db::Error); // no row yet
    // The parameter was never given a value and counts as NULL, which still yields one row with
    // one column. The two checks after it then fail for their column index, not for want of a row.
    ASSERT_TRUE(statement->step());
    EXPECT_THROW(statement->text(1), db::Error);
    EXPECT_THROW(statement->column(-1), db::Error);
}

// A refusal leaves the connection usable; a file that is no longer a database loses it for good.
TEST_F(SqliteStatementTest, OnlyAnUnreadableFileLosesTheLink) {
    EXPECT_THROW(connection->prepare("SELECT * FROM Missing"), db::Error);
    // A missing table is the statement's fault, so the connection must not be marked as lost.
    EXPECT_FALSE(connection->link_lost());
    {
        // The inner block closes the stream, and so writes its bytes out, before the connection
        // reads the file again.
        std::ofstream overwrite(folder / "test.db", std::ios::binary | std::ios::trunc);
        overwrite << std::string(8192, 'x');
    }
    try {
        // Both calls stand in one expression because either may be the first to read the damaged
        // file.
        connection->prepare("SELECT * FROM Tipos")->step();
        FAIL() << "read a file that is no database";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.kind, db::ErrorKind::link_lost) << e.what();
    }
    // The loss is kept by the connection itself, not only by the exception, so a holder of the
    // connection can ask for it later.
    EXPECT_TRUE(connection->link_lost());
}

// A quoted name the table lacks fails, as on SQL Server, instead of comparing as a constant text.
TEST_F(SqliteStatementTest, QuotedNameOfNoColumnFails) {
    try {
        connection->prepare(R"(SELECT * FROM Tipos WHERE "NoSuchColumn" = ?)");
        FAIL() << "a missing column was taken for a text";
    } catch (const db::Error& e) {
        EXPECT_STREQ(e.what(), "no such column: NoSuchColumn");
    }
}

TEST_F(SqliteStatementTest, PreparesExactlyOneStatement) {
    // The refusal comes from prepare(), before anything is run, so not even the first DELETE takes
    // effect.
    EXPECT_THROW(connection->prepare("DELETE FROM Tipos; DELETE FROM Tipos"), db::Error);
    // Text that compiles to no statement is an error here, the same as the empty text below.
    EXPECT_THROW(connection->prepare("  -- nothing but a comment"), db::Error);
    EXPECT_THROW(connection->prepare(""), db::Error);
    // Trailing blanks, semicolons and comments are not a second statement.
    EXPECT_NO_THROW(connection->prepare("SELECT 1; -- done\n"));
    // count(*) returns one row whatever the table holds, so this shows that the connection still
    // works after the refusals.
    EXPECT_EQ(connection->prepare("SELECT count(*) FROM Tipos")->step(), true);
}

TEST_F(SqliteStatementTest, CloseEndsTheConnectionAndLeavesStatementsSafeToRelease) {
    auto statement = connection->prepare("SELECT Id FROM Tipos ORDER BY Id");
    // Leaves the statement in the middle of its rows, so that close() is called while a query is
    // still active.
    ASSERT_TRUE(statement->step());
    EXPECT_TRUE(connection->is_open());
    connection->close();
    EXPECT_FALSE(connection->is_open());
    EXPECT_THROW(connection->prepare("SELECT 1"), db::Error);
    // The row already reached can still be read after close(), although new statements are
    // refused.
    EXPECT_EQ(statement->integer(0), 1);
    // Releasing both here, the statement first, keeps their clean-up within the test instead of
    // leaving it to the end of the fixture.
    statement.reset();
    connection.reset();
}

// The limit is checked against the clock the deadline is on: a statement runs to its end while that clock
// stands before the deadline, and stops once it is moved past it.
TEST_F(SqliteStatementTest, TimeLimitGoesByTheDeadlinesOwnClock) {
    testing_support::ManualClock clock;
    auto counting = connection->prepare(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) SELECT count(*) FROM n");
    ASSERT_TRUE(connection->limit_time(timing::Deadline{clock.now() + std::chrono::seconds(1), &clock}));
    counting->bind_int(1, 200'000);
    ASSERT_TRUE(counting->step());
    EXPECT_EQ(counting->integer(0), 200'000);
    clock.advance(std::chrono::seconds(2));
    counting->reset();
    counting->bind_int(1, 200'000);
    EXPECT_TRUE(stopped_by_time_limit(*counting));
    connection->limit_time(std::nullopt);
}

// A statement still running at its connection's deadline stops with a db::Error of kind timed_out; the
// statement and the connection stay usable, and once the limit is lifted the same statement runs to its end.
TEST_F(SqliteStatementTest, TimeLimitStopsALongStatementAndLeavesItUsable) {
    auto counting = connection->prepare(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ?) SELECT count(*) FROM n");
    ASSERT_TRUE(connection->limit_time(steady_deadline(std::chrono::milliseconds(5))));
    counting->bind_int(1, 2'000'000'000);
    EXPECT_TRUE(stopped_by_time_limit(*counting));
    // Work within the limit is not stopped.
    counting->reset();
    counting->bind_int(1, 10);
    ASSERT_TRUE(counting->step());
    EXPECT_EQ(counting->integer(0), 10);

    connection->limit_time(steady_deadline(-std::chrono::seconds(1)));
    counting->reset();
    counting->bind_int(1, 200'000);
    EXPECT_TRUE(stopped_by_time_limit(*counting));
    connection->limit_time(std::nullopt);
    counting->reset();
    counting->bind_int(1, 200'000);
    ASSERT_TRUE(counting->step());
    EXPECT_EQ(counting->integer(0), 200'000);
}

// Under a time limit a read does not wait for a writer's lock (the busy wait would outlast any limit):
// it fails at once, and not as an overrun.
TEST_F(SqliteStatementTest, TimeLimitedReadFailsAtOnceOnALockedDatabase) {
    auto writer = db::open_sqlite(folder / "test.db");
    writer->prepare("BEGIN EXCLUSIVE")->execute();
    ASSERT_TRUE(connection->limit_time(steady_deadline(std::chrono::seconds(60))));
    auto read = connection->prepare("SELECT count(*) FROM Tipos");
    const auto start = std::chrono::steady_clock::now();
    try {
        read->step();
        ADD_FAILURE() << "the read went through a held lock";
    } catch (const db::Error& e) {
        EXPECT_NE(e.kind, db::ErrorKind::timed_out) << "a lock reported as an overrun";
        EXPECT_EQ(e.native & 0xff, 5) << e.what(); // SQLITE_BUSY
    }
    // Well under the 5 s an unlimited read waits for the lock.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    writer->prepare("ROLLBACK")->execute();
    read->reset();
    ASSERT_TRUE(read->step());
    EXPECT_EQ(read->integer(0), 2);
}

TEST_F(SqliteStatementTest, ZupperUpperCasesTextAndPassesOtherValues) {
    auto statement = connection->prepare(
        "SELECT ZUPPER('ção'), ZUPPER('straße'), ZUPPER(NULL) IS NULL, typeof(ZUPPER(12)), ZUPPER(12) = 12, "
        "typeof(ZUPPER(2.5)), ZUPPER(x'61') = x'61', ZUPPER(?)");
    statement->bind_text(1, "d'ávila");
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->text(0), "ÇÃO");
    // The sharp s stays as it is and does not become "SS".
    EXPECT_EQ(statement->text(1), "STRAßE");
    EXPECT_EQ(statement->integer(2), 1);
    EXPECT_EQ(statement->text(3), "integer");
    EXPECT_EQ(statement->integer(4), 1);
    EXPECT_EQ(statement->text(5), "real");
    // The blob holds the byte of a lower-case "a"; it must come back unchanged, since only text is
    // upper-cased.
    EXPECT_EQ(statement->integer(6), 1);
    EXPECT_EQ(statement->text(7), "D'ÁVILA");
}

TEST_F(SqliteStatementTest, ZupperFindsRowsWithoutRegardToCaseAndCanBeIndexed) {
    auto find = connection->prepare("SELECT Id FROM Tipos WHERE ZUPPER(Nome) LIKE ?");
    // The value has to be upper-cased as well, because only the column side goes through ZUPPER:
    // "jos%" becomes "JOS%" and matches "JOSÉ".
    find->bind_text(1, text::upper_case("jos%"));
    EXPECT_EQ(column_texts(*find), std::vector<std::string>{"1"});
    // A numeric column compared through ZUPPER keeps matching numbers.
    auto by_id = connection->prepare("SELECT Nome FROM Tipos WHERE ZUPPER(Id) = ?");
    // Bound as a number on purpose. ZUPPER(Id) stays an integer, and the result of a function has
    // no column affinity, so SQLite would not take the text "1" as equal to it.
    by_id->bind_int(1, 1);
    EXPECT_EQ(column_texts(*by_id), std::vector<std::string>{"José"});
    // Only deterministic functions may appear in an index.
    EXPECT_NO_THROW(connection->prepare("CREATE INDEX TiposNome ON Tipos (ZUPPER(Nome))")->execute());
}

TEST_F(SqliteStatementTest, ZupperCollationComparesLikeSqlServer) {
    // Every value is bound as text, even for the number columns, so that any conversion is left to
    // the column.
    const auto ids = [&](const char* sql, const char* value) {
        auto statement = connection->prepare(sql);
        statement->bind_text(1, value);
        return column_texts(*statement);
    };
    using Ids = std::vector<std::string>;
    // Case and trailing blanks do not count; leading blanks do.
    EXPECT_EQ(ids("SELECT Id FROM Tipos WHERE Nome = ? COLLATE ZUPPER", "josÉ"), Ids{"1"});
    EXPECT_EQ(ids("SELECT Id FROM Tipos WHERE Sigla = ? COLLATE ZUPPER", "abc  "), Ids{"1"});
    EXPECT_EQ(ids("SELECT Id FROM Tipos WHERE Sigla = ? COLLATE ZUPPER", " abc"), Ids{});
    // An accent does count: "JOSE" and "JOSÉ" are different texts.
    EXPECT_EQ(ids("SELECT Id FROM Tipos WHERE Nome = ? COLLATE ZUPPER", "jose"), Ids{});
    // A number column keeps comparing numbers with a text value.
    EXPECT_EQ(ids("SELECT Id FROM Tipos WHERE Id = ? COLLATE ZUPPER", "1"), Ids{"1"});
    // The declared type money gives the column numeric affinity, so the text "100.0" is turned
    // into the number 100 before the two are compared.
    EXPECT_EQ(ids("SELECT Id FROM Tipos WHERE Valor = ? COLLATE ZUPPER", "100.0"), Ids{"2"});
    // Ordering follows the upper case too.
    auto ordered = connection->prepare(
        "SELECT column1 FROM (VALUES ('b'), ('A'), ('a '), ('C')) ORDER BY column1 COLLATE ZUPPER, column1");
    // 'A' and 'a ' are equal under the collation, so the second sort key decides between them, and
    // by bytes "A" comes before "a". Plain byte order would have put 'C' ahead of 'b'.
    EXPECT_EQ(column_texts(*ordered), (Ids{"A", "a ", "b", "C"}));
}

TEST_F(SqliteStatementTest, TextOrderedColumnsAreTextAffinityWithABuiltInCollation) {
    connection
        ->prepare("CREATE TABLE Ordem (a varchar(18), b nvarchar(5) COLLATE NOCASE, c text COLLATE RTRIM, "
                  "d char(2) COLLATE ZUPPER, e int, f numeric(10), g blob, h, i \"CHARINT\")")
        ->execute();
    connection->prepare("CREATE VIEW Vista AS SELECT a FROM Ordem")->execute();
    connection->prepare("CREATE TABLE Chaves (a varchar(9) PRIMARY KEY) WITHOUT ROWID")->execute();
    // Column d has text affinity but the application's own collation. Column i is the subtle one:
    // SQLite looks for INT in a type name before CHAR, so "CHARINT" is an integer column. A column
    // that does not exist answers false and does not throw.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"a", true},  {"b", true},  {"c", true},  {"d", false}, {"e", false},
        {"f", false}, {"g", false}, {"h", false}, {"i", false}, {"nenhuma", false}};
    for (const auto& [column, ordered] : cases)
        EXPECT_EQ(connection->text_ordered_column("Ordem", column), ordered) << column;
    // A view, a table without rowids and a missing table all answer false, even where the column
    // itself is a varchar.
    EXPECT_FALSE(connection->text_ordered_column("Vista", "a"));
    EXPECT_FALSE(connection->text_ordered_column("Chaves", "a"));
    EXPECT_FALSE(connection->text_ordered_column("Nenhuma", "a"));
}

// An equality on an indexed text column, bounded by its caseless prefix, is searched through the index
// and still finds exactly the rows equal by upper case.
TEST_F(SqliteStatementTest, EqualityRangeIsSearchedThroughTheIndex) {
    connection->prepare("CREATE TABLE Pessoas (Id int, CNPJ varchar(18))")->execute();
    connection->prepare("CREATE INDEX PessoasCNPJ ON Pessoas (CNPJ)")->execute();
    connection
        ->prepare(
            "INSERT INTO Pessoas VALUES (1, '12.345'), (2, '12.345  '), (3, '12.3456'), (4, '12.345x'), "
            "(5, ' 12.345'), (6, '12.345X '), (7, NULL), (8, x'31322E333435')")
        ->execute();
    const auto query = [](const std::string& value) {
        db::Query query;
        query.table = "Pessoas";
        query.columns = {"Id"};
        query.where.must_equal("CNPJ", value, db::caseless_prefix(value));
        return db::render_select(db::Dialect::sqlite, query);
    };
    const auto ids = [&](const std::string& value) {
        const auto rendered = query(value);
        auto statement = connection->prepare(rendered.sql);
        db::bind(*statement, rendered.values);
        return column_texts(*statement);
    };
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids("12.345"), (Ids{"1", "2"}));
    EXPECT_EQ(ids("12.345 "), (Ids{"1", "2"}));
    EXPECT_EQ(ids("12.345X"), (Ids{"4", "6"})); // in the table's order, not the index's
    EXPECT_EQ(ids(" 12.345"), (Ids{"5"}));
    EXPECT_EQ(ids("12.34"), Ids{});

    const auto rendered = query("12.345");
    auto plan = connection->prepare("EXPLAIN QUERY PLAN " + rendered.sql);
    db::bind(*plan, rendered.values);
    std::string details;
    while (plan->step())
        details += std::string(plan->text(3)) + "\n";
    // The index finds the row ids (it covers them), and the rows are read in their order without a sort.
    EXPECT_NE(details.find("INDEX PessoasCNPJ (CNPJ>? AND CNPJ<?)"), std::string::npos) << details;
    EXPECT_EQ(details.find("TEMP B-TREE"), std::string::npos) << details;
}

// Offers only an empty folder: these tests make the file, or leave it out, and open it themselves.
class SqliteOpen : public ::testing::Test {
protected:
    TempFolder folder;
};

TEST_F(SqliteOpen, MissingFileFailsAndIsNotCreated) {
    const auto file = folder / "missing.db";
    try {
        db::open_sqlite(file);
        FAIL() << "opened a missing database";
    } catch (const db::Error& e) {
        // The message must contain the path, so that the reader learns which file was meant.
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    // SQLite creates a missing file by default, so the failure alone would not prove that nothing
    // was left behind.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(SqliteOpen, SpecialSqliteNamesDoNotOpenScratchDatabases) {
    // SQLite itself takes ":memory:" as a database in memory and an empty name as a temporary one.
    // Either would open with success and hold none of the expected tables.
    EXPECT_THROW(db::open_sqlite(":memory:"), db::Error);
    EXPECT_THROW(db::open_sqlite(""), db::Error);
}

TEST_F(SqliteOpen, FolderOrNonDatabaseFileFails) {
    EXPECT_THROW(db::open_sqlite(folder.path()), db::Error);
    write_file(folder / "notes.db", "this is not a database file, just some text long enough to matter\n");
    try {
        // SQLite puts off reading a file until it is first needed, so open_sqlite() has to touch
        // the content for the error to appear here and not at the first statement.
        db::open_sqlite(folder / "notes.db");
        FAIL() << "opened a text file as a database";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("file is not a database"), std::string::npos) << e.what();
    }
}

} // namespace
