// Rows as clients receive them: every kind of column value, NULL and not, with keys, escapes and
// embedded JSON, over HTTP from a real SQLite database whose columns carry SQL Server type names.
#include "support/resource_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_resources;

// The raw string leaves the backslash before the closing quote to SQL, where it is an ordinary
// character, so row 1's text ends in a backslash, then a tab from char(9) and an emoji from
// char(128512). Rows 2 and 3 name only some columns, which leaves the others NULL.
constexpr const char* kEveryKind = R"(
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40), "Descrição" nvarchar(100),
  "Codigo_Interno" char(8), "Ativo" bit, "Qtd" smallint, "Grande" bigint, "Preco" money, "Taxa" decimal(12,6),
  "Fator" float, "Peso" real, "Guid" uniqueidentifier, "Dia" date, "Hora" time, "Momento" datetime,
  "Curto" smalldatetime, "Foto" image, "Versao" rowversion, "Extra" [nvarchar(max)], "Nome Fantasia" varchar(20),
  "_" int);
INSERT INTO "CategEQP" VALUES (1, 'TIPOS', 'São Paulo/SP "x" \' || char(9) || char(128512), '  AB    ', 1,
  -32768, 9007199254740993, 10.0, 0.00001, 12345678901234.5678, 0.1, '6f9619ff-8b86-d011-b42d-00c04fc964ff',
  '2024-03-05', '14:07:09.12', '2024-03-05 14:07:09.123', '2024-03-05 14:07:00', X'48656C6C6F',
  X'00000000000007D1', ' {"a": [1, 2.50, "ã"], "b": null} ', 'X', 5);
INSERT INTO "CategEQP" ("IdCatEQP", "GrupoEQP") VALUES (2, 'NULOS');
INSERT INTO "CategEQP" ("IdCatEQP", "GrupoEQP", "Descrição", "Foto", "Extra")
  VALUES (3, 'QUASE', '', X'', '[x');
)";

TEST(RowValues, EveryKindAsClientsReceiveIt) {
    ServiceWithDatabase db(kEveryKind);
    // The whole body is compared, so key order and number format count too. Only trailing blanks
    // go from the char(8) value: '  AB    ' becomes "  AB". 9007199254740993 is 2^53 + 1, which a
    // double cannot hold, so it must stay an integer all the way. The float is cut to 15 digits,
    // and the real shows 0.1 as a 32-bit float holds it. X'48656C6C6F' is "Hello", in Base64
    // SGVsbG8=. The column named "_" must not appear.
    EXPECT_EQ(
        db.get("/categeqp?GrupoEQP=TIPOS").body,
        R"([{"idcateqp":1,"grupoeqp":"TIPOS","descri\u00E7\u00E3o":"S\u00E3o Paulo\/SP \"x\" \\\t\uD83D\uDE00",)"
        R"("codigoInterno":"  AB","ativo":true,"qtd":-32768,"grande":9007199254740993,"preco":10,)"
        R"("taxa":1E-5,"fator":12345678901234.6,"peso":0.100000001490116,)"
        R"("guid":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","dia":"2024-03-05","hora":"14:07:09.120",)"
        R"("momento":"2024-03-05T14:07:09.123Z","curto":"2024-03-05T14:07:00.000Z","foto":"SGVsbG8=",)"
        R"("versao":"AAAAAAAAB9E=","extra":{"a":[1,2.50,"\u00E3"],"b":null},"nomefantasia":"X"}])");
}

TEST(RowValues, NullsAndEmptyValues) {
    ServiceWithDatabase db(kEveryKind);
    EXPECT_EQ(
        db.get("/categeqp?GrupoEQP=NULOS").body,
        R"([{"idcateqp":2,"grupoeqp":"NULOS","descri\u00E7\u00E3o":null,"codigoInterno":null,"ativo":null,)"
        R"("qtd":null,"grande":null,"preco":null,"taxa":null,"fator":null,"peso":null,"guid":null,)"
        R"("dia":null,"hora":null,"momento":null,"curto":null,"foto":null,"versao":null,"extra":null,)"
        R"("nomefantasia":null}])");
    // Empty text stays "", an empty image is "", and text that only looks like JSON stays text.
    const auto quase = db.get("/categeqp?GrupoEQP=QUASE").body;
    // The comma in each searched piece ends the value, so longer text that merely begins the same
    // way does not match.
    EXPECT_NE(quase.find(R"("descri\u00E7\u00E3o":"",)"), std::string::npos) << quase;
    EXPECT_NE(quase.find(R"("foto":"",)"), std::string::npos) << quase;
    EXPECT_NE(quase.find(R"("extra":"[x",)"), std::string::npos) << quase;
}

TEST(RowValues, RowsInOrderAsOneCompactArray) {
    ServiceWithDatabase db(kEveryKind);
    const auto body = db.get("/categeqp?GrupoEQP=*").body;
    EXPECT_EQ(body.front(), '[');
    EXPECT_EQ(body.back(), ']');
    EXPECT_NE(body.find(R"("nomefantasia":"X"},{"idcateqp":2,)"), std::string::npos) << body;
    // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative. The
    // lower bound also catches a raw tab from row 1 or a line break between rows.
    for (const unsigned char c : body)
        EXPECT_TRUE(c >= 0x20 && c < 0x80) << "not plain ASCII: " << int(c);
}

} // namespace
