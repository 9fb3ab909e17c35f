// Result sets encoded from a real SQLite database through the data layer's interface.
#include "json/row_encoder.h"

#include <gtest/gtest.h>

#include "support/scratch_database.h"

namespace {

// GoogleTest makes a new fixture object for each test, so each one starts with its own database
// and may call its table t.
class JsonRows : public ::testing::Test {
protected:
    // Encodes the rows of `sql`, which must yield at least one.
    std::string encode(const std::string& sql, std::string out = {}) {
        auto st = db.prepare(sql);
        // encode_rows starts from the row the statement already stands on, so the first step has
        // to be made here. A query without rows is a mistake in the test itself and is reported
        // with its SQL.
        if (!st->step()) throw std::logic_error("query yields no rows: " + sql);
        json::encode_rows(*st, out);
        return out;
    }

    testing_files::ScratchDatabase db;
};

// The first row has a value for each declared type, the others test null. Among the conversions:
// 'SP  ' loses its padding, 10.00 becomes 10, and 0.1 in a real column shows its single-precision
// value 0.100000001490116. The bytes FB FF 00 are "+/8A" in base64, with the slash escaped.
TEST_F(JsonRows, EveryKindAndNullInColumnOrder) {
    db.exec(R"(CREATE TABLE t (Id int, UFE_SG char(4), "Nome Fantasia" varchar(40), Obs ntext,
        Chave uniqueidentifier, Ativo bit, Saldo bigint, Valor money, Aliq decimal(10,5), Taxa real,
        Data date, Hora time, Emissao datetime, Foto image, "Razão" nvarchar(60), Extra sql_variant))");
    db.exec(
        R"(INSERT INTO t VALUES (1, 'SP  ', 'São Paulo', ' [1, 2] ', '6f9619ff-8b86-d011-b42d-00c04fc964ff',
        1, -9000000000, 10.00, 0.00001, 0.1, '2024-03-05', '14:07:09.12', '2024-03-05 14:07:09.123',
        X'FBFF00', '{abc}', '01/02'))");
    // Ativo is 0 in this row and not set in the next, so false and null must come out as different
    // values.
    db.exec("INSERT INTO t (Id, Ativo) VALUES (2, 0)");
    db.exec("INSERT INTO t (Id) VALUES (3)");

    EXPECT_EQ(
        encode("SELECT * FROM t ORDER BY Id"),
        R"([{"id":1,"ufeSg":"SP","nomefantasia":"S\u00E3o Paulo","obs":[1,2],)"
        R"("chave":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","ativo":true,"saldo":-9000000000,"valor":10,)"
        R"("aliq":1E-5,"taxa":0.100000001490116,"data":"2024-03-05","hora":"14:07:09.120",)"
        R"("emissao":"2024-03-05T14:07:09.123Z","foto":"+\/8A","raz\u00E3o":"{abc}","extra":"01\/02"},)"
        R"({"id":2,"ufeSg":null,"nomefantasia":null,"obs":null,"chave":null,"ativo":false,"saldo":null,)"
        R"("valor":null,"aliq":null,"taxa":null,"data":null,"hora":null,"emissao":null,"foto":null,)"
        R"("raz\u00E3o":null,"extra":null},)"
        R"({"id":3,"ufeSg":null,"nomefantasia":null,"obs":null,"chave":null,"ativo":null,"saldo":null,)"
        R"("valor":null,"aliq":null,"taxa":null,"data":null,"hora":null,"emissao":null,"foto":null,)"
        R"("raz\u00E3o":null,"extra":null}])");
}

// Trailing blanks are cut from a char column only: the varchar value ' ' keeps its blank. An empty
// text or blob gives "", while NULL gives null.
TEST_F(JsonRows, CharKeepsLeadingBlanksAndEmptyValuesStayEmpty) {
    db.exec("CREATE TABLE t (Cod char(10), Nome varchar(10), Foto image)");
    db.exec("INSERT INTO t VALUES ('  AB      ', '', X'')");
    db.exec("INSERT INTO t VALUES ('          ', ' ', NULL)");
    EXPECT_EQ(encode("SELECT * FROM t ORDER BY rowid"),
              R"([{"cod":"  AB","nome":"","foto":""},{"cod":"","nome":" ","foto":null}])");
}

// The names "_" and " " leave no key, so their columns are skipped. The one that remains stands in
// the middle, which shows that a skipped column leaves no comma behind.
TEST_F(JsonRows, ColumnsWithEmptyKeysAreLeftOut) {
    db.exec(R"(CREATE TABLE t ("_" int, "A__B" int, " " varbinary(8)))");
    db.exec("INSERT INTO t VALUES (1, 2, X'01')"); // the omitted binary column is never looked at
    EXPECT_EQ(encode("SELECT * FROM t"), R"([{"a_b":2}])");
}

// Seconds are rounded to three decimals. 59.9996 becomes 60.000, which carries through minute,
// hour, day, month and year to 2024-01-01; a time column has no date to carry into and wraps to
// 00:00:00.000.
TEST_F(JsonRows, DateTimeRoundingCarriesIntoNextDay) {
    db.exec("CREATE TABLE t (Quando datetime2, Hora time, Curto smalldatetime)");
    db.exec("INSERT INTO t VALUES ('2023-12-31 23:59:59.9996', '23:59:59.9999999', '2024-03-05 14:07:00')");
    EXPECT_EQ(encode("SELECT * FROM t"), R"([{"quando":"2024-01-01T00:00:00.000Z","hora":"00:00:00.000",)"
                                         R"("curto":"2024-03-05T14:07:00.000Z"}])");
}

// 8 bytes are two groups of three and a rest of two, hence 12 characters with one "=" at the end.
// FF FE gives "//4=", written with both slashes escaped.
TEST_F(JsonRows, BinaryValuesAreWrittenInBase64) {
    db.exec("CREATE TABLE t (Id int, Row_Ver rowversion, Dados varbinary(16), Img image)");
    db.exec("INSERT INTO t VALUES (1, NULL, NULL, NULL)");
    db.exec("INSERT INTO t VALUES (2, X'00000000000007D1', X'FFFE', X'')");
    EXPECT_EQ(encode("SELECT * FROM t ORDER BY Id"),
              R"([{"id":1,"rowVer":null,"dados":null,"img":null},)"
              R"({"id":2,"rowVer":"AAAAAAAAB9E=","dados":"\/\/4=","img":""}])");
}

TEST_F(JsonRows, MalformedStoredValuesAreErrorsNamingTheField) {
    struct Case {
        const char* type;
        const char* value;
    } cases[] = {
        {"datetime", "05/03/2024"},
        {"date", "2024-02-30"},
        {"time", "25:00"},
        {"uniqueidentifier", "not-a-guid"},
    };
    for (const auto& c : cases) {
        testing_files::ScratchDatabase fresh;
        fresh.exec(std::string("CREATE TABLE t (Campo_X ") + c.type + ")");
        fresh.exec(std::string("INSERT INTO t VALUES ('") + c.value + "')");
        auto st = fresh.prepare("SELECT * FROM t");
        ASSERT_TRUE(st->step());
        std::string out;
        try {
            json::encode_rows(*st, out);
            ADD_FAILURE() << c.type << " value " << c.value << " accepted as " << out;
        } catch (const text::EncodingError& e) {
            EXPECT_NE(std::string(e.what()).find("\"campoX\""), std::string::npos) << e.what();
        }
        EXPECT_EQ(out, "");
    }
}

// A statement kept and run again writes the columns as they are at each run: "*" after a column is added,
// renamed or dropped (SQLite prepares the statement anew), and one-row and many-row results alike.
TEST_F(JsonRows, StatementRunAgainFollowsItsColumns) {
    db.exec("CREATE TABLE t (Id int, Nome varchar(10))");
    db.exec("INSERT INTO t VALUES (1, 'a')");
    // Prepared once and used for all the runs below. It orders by rowid and not by Id, so it stays
    // valid when Id is dropped at the end.
    auto st = db.prepare("SELECT * FROM t ORDER BY rowid");
    // Resets first, so that the statement starts again from its first row whatever the previous
    // run left behind; no rows would give an empty string.
    const auto run = [&st] {
        st->reset();
        std::string out;
        if (st->step()) json::encode_rows(*st, out);
        return out;
    };
    EXPECT_EQ(run(), R"([{"id":1,"nome":"a"}])");
    // A second run with nothing changed: keys kept from the first run must give the same text.
    EXPECT_EQ(run(), R"([{"id":1,"nome":"a"}])");
    db.exec("INSERT INTO t VALUES (2, 'b')");
    // SQLite fills the new column with NULL in the rows already there, so both rows get
    // "ativo":null.
    db.exec("ALTER TABLE t ADD COLUMN Ativo bit");
    EXPECT_EQ(run(), R"([{"id":1,"nome":"a","ativo":null},{"id":2,"nome":"b","ativo":null}])");
    db.exec("ALTER TABLE t RENAME COLUMN Nome TO Razao");
    EXPECT_EQ(run(), R"([{"id":1,"razao":"a","ativo":null},{"id":2,"razao":"b","ativo":null}])");
    db.exec("ALTER TABLE t DROP COLUMN Id");
    EXPECT_EQ(run(), R"([{"razao":"a","ativo":null},{"razao":"b","ativo":null}])");
}

TEST_F(JsonRows, WideResultIsWellFormed) {
    // 250 columns by 500 rows, the largest result a list can give; each cell checked by position.
    std::string create = "CREATE TABLE t (";
    for (int c = 0; c < 250; ++c)
        create += (c ? ", C" : "C") + std::to_string(c) + " int";
    db.exec(create + ")");
    // i runs from 0 to 499, which makes 500 rows. Just the first and last columns are set, to i
    // and -i; the 248 between them stay NULL.
    db.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 499) "
            "INSERT INTO t (C0, C249) SELECT i, -i FROM n");
    const std::string out = encode("SELECT * FROM t ORDER BY C0");

    std::string expected = "[";
    for (int r = 0; r < 500; ++r) {
        expected += r ? ",{" : "{";
        for (int c = 0; c < 250; ++c) {
            expected += (c ? ",\"c" : "\"c") + std::to_string(c) + "\":";
            // Row 7, for example, must begin with "c0":7 and end with "c249":-7, so a value in the
            // wrong row or column changes the text. In row 0 both are 0.
            expected += c == 0 ? std::to_string(r) : c == 249 ? std::to_string(-r) : "null";
        }
        expected += "}";
    }
    expected += "]";
    EXPECT_EQ(out, expected);
}

} // namespace
