// Lists as CSV: the fields' quoting and mended UTF-8, and rows written from a real SQLite database, each
// field the text of the value the JSON form of the same rows has (proved with Python's csv and json
// modules reading both).
#include "json/csv.h"
#include "json/row_encoder.h"

#include <gtest/gtest.h>

#include "support/csv_reads_back.h"
#include "support/scratch_database.h"
#include "support/temp_files.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string kMark = "\xEF\xBB\xBF";
const std::string kReplacement = "\xEF\xBF\xBD"; // U+FFFD

TEST(CsvWriter, FieldsAreQuotedWhereNeededAndIllFormedUtf8IsMended) {
    struct Case {
        std::string field;
        std::string csv;
    } cases[] = {
        {"ABC", "ABC"},
        {"", ""},
        {" tab\tand blanks ", " tab\tand blanks "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\"", "\"\"\"\""},
        {"a\r\nb", "\"a\r\nb\""},
        {"lf\n", "\"lf\n\""},
        {"\rcr", "\"\rcr\""},
        {"a long text past sixteen bytes, with its \"quote\" late", //
         "\"a long text past sixteen bytes, with its \"\"quote\"\" late\""},
        {"S\xC3\xA3o Paulo \xF0\x9F\x98\x80 \xE2\x82\xAC", "S\xC3\xA3o Paulo \xF0\x9F\x98\x80 \xE2\x82\xAC"},
        {"nul\0kept"s, "nul\0kept"s},
        // Each maximal invalid subpart is one U+FFFD: a cut sequence, a surrogate, an overlong form, a
        // code point past U+10FFFF, a stray continuation byte.
        {"A\xC3x", "A" + kReplacement + "x"},
        {"\xE2\x82", kReplacement},
        {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
        {"\xC0\xAF", kReplacement + kReplacement},
        {"\xF4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
        {"\x80,\xFF", "\"" + kReplacement + "," + kReplacement + "\""},
    };
    for (const auto& c : cases) {
        std::string out = "kept";
        json::CsvWriter csv(out);
        csv.field(c.field);
        csv.end_record();
        EXPECT_EQ(out, "kept" + c.csv + "\r\n") << c.field;
    }
}

TEST(CsvWriter, CommasSeparateFieldsAndRecordsEndInCrLf) {
    std::string out;
    json::CsvWriter csv(out);
    csv.byte_order_mark();
    csv.field("a");
    csv.empty_field();
    csv.field("b");
    csv.end_record();
    csv.empty_field();
    csv.end_record();
    csv.end_record();
    csv.empty_field();
    csv.empty_field();
    csv.end_record();
    EXPECT_EQ(out, kMark + "a,,b\r\n\r\n\r\n,\r\n");
}

class CsvRows : public ::testing::Test {
protected:
    // The rows of `sql`, which must yield at least one, in `format`.
    std::string encode(const std::string& sql, json::Format format = json::Format::csv) {
        auto st = db.prepare(sql);
        if (!st->step()) throw std::logic_error("query yields no rows: " + sql);
        std::string out;
        json::encode_rows(*st, out, format);
        return out;
    }

    testing_files::ScratchDatabase db;
};

TEST_F(CsvRows, FieldsAreTheJsonValuesQuotedWhereNeeded) {
    struct Case {
        const char* table;
        const char* rows;
        std::string csv;
    } cases[] = {
        {"Id int, Nome varchar(10)", "(1, 'ABC'), (2, 'D')", "id,nome\r\n1,ABC\r\n2,D\r\n"},
        // Numbers and booleans as written; null as nothing.
        {"A decimal(10,2), B float, C bit, D bit, E int", "(1378.9, -1e-7, 1, 0, NULL)",
         "a,b,c,d,e\r\n1378.9,-1E-7,true,false,\r\n"},
        // Texts as they are, in the header too; quotes doubled inside quotes.
        {"\"São\" varchar(20), P varchar(9), Q varchar(30)",
         "('São Paulo 😀', 'a/b', 'say \"hi\", then' || char(13, 10) || 'go')",
         "s\xC3\xA3o,p,q\r\nS\xC3\xA3o Paulo \xF0\x9F\x98\x80,a/b,\"say \"\"hi\"\", then\r\ngo\"\r\n"},
        // Embedded JSON as its JSON text, written compactly as the JSON form has it.
        {"J varchar(30), K varchar(9), L varchar(30)", "('{\"a\":[1,\"x,}\"]}', '[]', ' { \"b\" : \"ã\" } ')",
         "j,k,l\r\n\"{\"\"a\"\":[1,\"\"x,}\"\"]}\",[],\"{\"\"b\"\":\"\"\\u00E3\"\"}\"\r\n"},
        // Header fields are quoted as any field.
        {"\"Nome, Curto\" varchar(9), \"Aspas\"\"X\" varchar(9)", "('x', 'y')",
         "\"nome,curto\",\"aspas\"\"x\"\r\nx,y\r\n"},
    };
    for (const auto& c : cases) {
        testing_files::ScratchDatabase fresh;
        fresh.exec(std::string("CREATE TABLE t (") + c.table + "); INSERT INTO t VALUES " + c.rows + ";");
        auto st = fresh.prepare("SELECT * FROM t ORDER BY rowid");
        ASSERT_TRUE(st->step());
        std::string out;
        json::encode_rows(*st, out, json::Format::csv);
        EXPECT_EQ(out, kMark + c.csv) << c.table;
    }
}

TEST_F(CsvRows, EveryKindIsWrittenAsItsJsonValue) {
    db.exec(R"(CREATE TABLE t (Id int, UFE_SG char(4), Obs ntext, Chave uniqueidentifier, Ativo bit,
        Saldo bigint, Valor money, Aliq decimal(10,5), Taxa real, Data date, Hora time, Emissao datetime,
        Foto image, Extra sql_variant, Limite float))");
    db.exec(R"(INSERT INTO t VALUES (1, 'SP  ', ' [1, 2] ', '6f9619ff-8b86-d011-b42d-00c04fc964ff', 1,
        -9000000000, 10.00, 0.00001, 0.1, '2024-03-05', '14:07:09.12', '2024-03-05 14:07:09.123',
        X'FBFF00', '01/02', 1e999))");
    db.exec("INSERT INTO t (Id, Ativo, Limite) VALUES (2, 0, -1e999)");
    EXPECT_EQ(encode("SELECT * FROM t ORDER BY Id"),
              kMark + "id,ufeSg,obs,chave,ativo,saldo,valor,aliq,taxa,data,hora,emissao,foto,extra,limite\r\n"
                      "1,SP,\"[1,2]\",{6F9619FF-8B86-D011-B42D-00C04FC964FF},true,-9000000000,10,1E-5,"
                      "0.100000001490116,2024-03-05,14:07:09.120,2024-03-05T14:07:09.123Z,+/8A,01/02,\r\n"
                      "2,,,,false,,,,,,,,,,\r\n");
}

TEST_F(CsvRows, ColumnsWithEmptyKeysAreLeftOut) {
    db.exec(R"(CREATE TABLE t ("_" int, "A__B" int, " " varbinary(8)))");
    db.exec("INSERT INTO t VALUES (1, 2, X'01'), (3, 4, X'02')");
    EXPECT_EQ(encode("SELECT * FROM t ORDER BY rowid"), kMark + "a_b\r\n2\r\n4\r\n");
    // Without any column left, each row is an empty record.
    EXPECT_EQ(encode("SELECT \"_\" FROM t"), kMark + "\r\n\r\n\r\n");
}

// A page stops at the same row in both forms and says alike whether a row was left.
TEST_F(CsvRows, PagesHoldTheSameRowsAsTheJsonPages) {
    db.exec("CREATE TABLE t (Id int)");
    db.exec("INSERT INTO t VALUES (1), (2), (3), (4), (5)");
    struct Case {
        std::size_t max_rows;
        bool more;
        std::string csv;
        std::string json;
    } cases[] = {
        {1, true, "id\r\n1\r\n", R"([{"id":1}])"},
        {3, true, "id\r\n1\r\n2\r\n3\r\n", R"([{"id":1},{"id":2},{"id":3}])"},
        {5, false, "id\r\n1\r\n2\r\n3\r\n4\r\n5\r\n", R"([{"id":1},{"id":2},{"id":3},{"id":4},{"id":5}])"},
        {9, false, "id\r\n1\r\n2\r\n3\r\n4\r\n5\r\n", R"([{"id":1},{"id":2},{"id":3},{"id":4},{"id":5}])"},
    };
    for (const auto& c : cases) {
        for (const auto format : {json::Format::csv, json::Format::json}) {
            auto st = db.prepare("SELECT Id FROM t ORDER BY Id");
            ASSERT_TRUE(st->step());
            std::string out;
            EXPECT_EQ(json::encode_rows(*st, out, c.max_rows, format), c.more) << c.max_rows;
            EXPECT_EQ(out, format == json::Format::csv ? kMark + c.csv : c.json) << c.max_rows;
            if (c.more) { // positioned on the row left
                EXPECT_EQ(st->integer(0), static_cast<std::int64_t>(c.max_rows + 1));
            }
        }
    }
}

// A stored value that does not parse fails the CSV with the JSON form's words, however many rows were
// written before it, and leaves nothing of it behind.
TEST_F(CsvRows, MalformedStoredValueFailsAsTheJsonDoes) {
    db.exec("CREATE TABLE t (Id int, Campo_X date)");
    db.exec("INSERT INTO t VALUES (1, '2024-01-01'), (2, '2024-01-02'), (3, '2024-02-30'), (4, NULL)");
    for (const auto format : {json::Format::json, json::Format::csv}) {
        auto st = db.prepare("SELECT * FROM t ORDER BY Id");
        ASSERT_TRUE(st->step());
        std::string out = "kept";
        try {
            json::encode_rows(*st, out, format);
            ADD_FAILURE() << "written: " << out;
        } catch (const text::EncodingError& e) {
            EXPECT_STREQ(e.what(), "Invalid stored date value in field \"campoX\"");
        }
        EXPECT_EQ(out, "kept");
    }
}

TEST_F(CsvRows, PythonReadsTheCsvAsTheJsonValues) {
    db.exec(R"(CREATE TABLE t (Id int, "Razão, Social" nvarchar(80), "Có""digo" char(6), Obs ntext,
        Ativo bit, Valor money, Taxa real, Emissao datetime, Foto image, Chave uniqueidentifier))");
    // Each text below in turn, beside every other kind, over a few hundred rows.
    const char* texts[] = {"'Acme'",
                           "''",
                           "' '",
                           "'a,b'",
                           "'say \"hi\", then' || char(13, 10) || 'go'",
                           "'lf' || char(10)",
                           "'cr' || char(13)",
                           "'tab' || char(9) || 'bs\\ sl/ del' || char(127) || char(1) || char(31)",
                           "'Sim' || char(0) || 'Não'",
                           "'emoji 😀 São Paulo ÿ € 𝄞'",
                           "CAST(X'41C378EDA080F4908080C0AFE282' AS TEXT)",
                           "'{\"a\":1, \"b\":[1,2.50,1e5,\"x,y\"], \"c\":\"\\u00e3\"}'",
                           "' [1, \"2\", {\"k\": null}] '",
                           "'{bad'",
                           "'[1,2,x]'",
                           "'{} {}'",
                           "'\"quoted\"'",
                           "NULL"};
    std::string insert = "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299) "
                         "INSERT INTO t SELECT i, CASE i % 18";
    for (std::size_t k = 0; k < std::size(texts); ++k)
        insert += " WHEN " + std::to_string(k) + " THEN " + texts[k];
    insert += " END, CASE WHEN i % 3 = 0 THEN 'AB' END, CASE i % 18";
    for (std::size_t k = 0; k < std::size(texts); ++k)
        insert += " WHEN " + std::to_string((k + 5) % std::size(texts)) + " THEN " + texts[k];
    insert +=
        " END, i % 2, i * 10.25, i / 7.0, '2024-03-05 14:07:09.123', CASE WHEN i % 4 = 0 THEN X'00FF' END,"
        " '6f9619ff-8b86-d011-b42d-00c04fc964ff' FROM n";
    db.exec(insert);
    const std::string sql = "SELECT * FROM t ORDER BY Id";
    const auto csv = encode(sql);
    const auto json = encode(sql, json::Format::json);
    EXPECT_NE(csv.find("\"raz\xC3\xA3o,social\",\"c\xC3\xB3\"\"digo\""), std::string::npos);
    EXPECT_TRUE(testing_support::csv_reads_back_as_json(csv, json)) << csv.substr(0, 2000);
}

} // namespace
