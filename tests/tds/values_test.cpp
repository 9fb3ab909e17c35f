// Rows as clients receive them from SQL Server: every column type through the real FreeTDS driver, from
// the scripted TDS server, over HTTP. The JSON must be the same as from the SQLite backend.
#include "tds/every_type.h"
#include "tds/tds_fixture.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace {

using namespace testing_tds;

constexpr const char* kList = "SELECT TOP 500 * FROM [CategEQP]";

TEST(TdsValues, EveryTypeAsClientsReceiveIt) {
    // The server sends a row holding NULLs either with a NULL bitmap (NBCROW) or with each NULL in its
    // type's own form (ROW); the driver must read both.
    for (const bool null_bitmap : {true, false}) {
        ServiceWithTds db;
        db.tds().answer(kList, tds::Rows{every_type_columns(), every_type_rows(), null_bitmap});
        const auto a = db.get("/categeqp");
        EXPECT_EQ(a.status, 200) << a.body;
        EXPECT_EQ(a.body, kEveryTypeJson) << (null_bitmap ? "NBCROW" : "ROW");
    }
}

TEST(TdsValues, RowversionAndNotNullFixedLengthTypes) {
    ServiceWithTds db;
    using namespace tds;
    // NOT NULL columns of these types travel in their fixed-length forms; a rowversion is binary(8) marked
    // as a timestamp.
    db.tds().answer(kList,
                    Rows{{{"IdCatEQP", int_(), false},
                          {"Nivel", tinyint(), false},
                          {"Qtd", smallint(), false},
                          {"Grande", bigint(), false},
                          {"Ativo", bit(), false},
                          {"Preco", money(), false},
                          {"Troco", smallmoney(), false},
                          {"Fator", float_(), false},
                          {"Peso", real(), false},
                          {"Curto", smalldatetime(), false},
                          {"Versao", rowversion(), false}},
                         {{"7", "0", "-1", "-9223372036854775808", "0", "-922337203685477.5808",
                           "214748.3647", "1e300", "-2.5", "2079-06-06 23:59:00", "0x00000000000007D1"}}});
    EXPECT_EQ(db.get("/categeqp").body,
              R"([{"idcateqp":7,"nivel":0,"qtd":-1,"grande":-9223372036854775808,"ativo":false,)"
              R"("preco":-922337203685478,"troco":214748.3647,"fator":1E300,"peso":-2.5,)"
              R"("curto":"2079-06-06T23:59:00.000Z","versao":"AAAAAAAAB9E="}])");
}

TEST(TdsValues, LongValuesArriveWhole) {
    ServiceWithTds db;
    // Longer than the driver's chunks and the server's packets, with characters outside the Basic
    // Multilingual Plane all along, so that chunk and packet borders fall inside surrogate pairs too.
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += i % 7 == 0 ? "\xF0\x9F\x98\x80" : "a\xC3\xA7";
    std::string bytes, hex = "0x";
    for (int i = 0; i < 150000; ++i) {
        static constexpr char digits[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(i * 7 + i / 256);
        bytes += static_cast<char>(byte);
        hex += digits[byte >> 4];
        hex += digits[byte & 0xF];
    }
    using namespace tds;
    db.tds().answer(kList,
                    Rows{{{"Extra", nvarchar_max()}, {"Anotação", ntext()}, {"Anexo", varbinary_max()}},
                         {{text, text, hex}}});
    const auto a = db.get("/categeqp");
    ASSERT_EQ(a.status, 200);
    const auto row = boost::json::parse(a.body).at(0).as_object();
    EXPECT_TRUE(row.at("extra").as_string() == text) << "nvarchar(max) differs";
    EXPECT_TRUE(row.at("anota\xC3\xA7\xC3\xA3o").as_string() == text) << "ntext differs";
    EXPECT_TRUE(row.at("anexo").as_string() == base64(bytes)) << "varbinary(max) differs";
}

TEST(TdsValues, NoRowsAnswers404) {
    ServiceWithTds db;
    db.tds().answer(kList, tds::Rows{every_type_columns(), {}});
    const auto a = db.get("/categeqp");
    EXPECT_EQ(a.status, 404);
    EXPECT_EQ(a.body, "Registro(s) no RECURSO n\xC3\xA3o encontrado(s) !");
}

} // namespace
