// One equipment-category table with a column of every SQL Server type the service writes out, two rows
// (one with a value in every column, one with NULL wherever a column allows it) and the JSON a client
// must receive for them. The scripted TDS server answers with it, and the tests against a real server
// build the same table from it, so both prove the same output.
#pragma once

#include "tds/tds_types.h"

#include <vector>

namespace testing_tds {

inline std::vector<tds::Column> every_type_columns() {
    using namespace tds;
    return {
        {"IdCatEQP", int_(), false},
        {"GrupoEQP", varchar(40)},
        {"Descrição", nvarchar(100)},
        {"Codigo_Interno", char_(8)},
        {"Sigla", nchar(4)},
        {"Ativo", bit()},
        {"Nivel", tinyint()},
        {"Qtd", smallint()},
        {"Grande", bigint()},
        {"Preco", money()},
        {"Troco", smallmoney()},
        {"Taxa", decimal(12, 6)},
        {"Valor", numeric(20, 4)},
        {"Fator", float_()},
        {"Peso", real()},
        {"Guid", uniqueidentifier()},
        {"Dia", date()},
        {"Hora", time(7)},
        {"Momento", datetime()},
        {"Exato", datetime2(7)},
        {"Curto", smalldatetime()},
        {"Nota", tds::text()},
        {"Anotação", ntext()},
        {"Longo", varchar_max()},
        {"Extra", nvarchar_max()},
        {"Foto", image()},
        {"Assinatura", varbinary(16)},
        {"Fixo", binary(4)},
        {"Anexo", varbinary_max()},
        {"Documento", xml()},
        {"Criado", datetime(), false},
        {"Nome Fantasia", varchar(20)},
    };
}

// Values as T-SQL writes them (see tds_types.h); the first row fills every column, the second only those
// that are NOT NULL.
inline std::vector<tds::Row> every_type_rows() {
    return {
        {"1",
         "TIPOS",
         "São Paulo/SP \"x\" \\",
         "  AB",
         "xy",
         "1",
         "255",
         "-32768",
         "9007199254740993",
         "10.0000",
         "-3.5000",
         "0.000010",
         "12345678901234.5678",
         "12345678901234.5678",
         "0.1",
         "6f9619ff-8b86-d011-b42d-00c04fc964ff",
         "2024-03-05",
         "14:07:09.12",
         "2024-03-05 14:07:09.123",
         "2024-03-05 14:07:09.1234567",
         "2024-03-05 14:07:00",
         "texto [1, 2]",
         "anotação",
         "longo",
         " {\"a\": [1, 2.50, \"ã\"], \"b\": null} ",
         "0x48656C6C6F",
         "0x0102",
         "0x01",
         "0xDEADBEEF",
         "<a>b</a>",
         "1999-12-31 23:59:59.997",
         "X"},
        {"2",          std::nullopt, std::nullopt,          std::nullopt,
         std::nullopt, std::nullopt, std::nullopt,          std::nullopt,
         std::nullopt, std::nullopt, std::nullopt,          std::nullopt,
         std::nullopt, std::nullopt, std::nullopt,          std::nullopt,
         std::nullopt, std::nullopt, std::nullopt,          std::nullopt,
         std::nullopt, std::nullopt, std::nullopt,          std::nullopt,
         std::nullopt, std::nullopt, std::nullopt,          std::nullopt,
         std::nullopt, std::nullopt, "2000-01-01 00:00:00", std::nullopt},
    };
}

inline const char* const kEveryTypeJson =
    R"([{"idcateqp":1,"grupoeqp":"TIPOS","descri\u00E7\u00E3o":"S\u00E3o Paulo\/SP \"x\" \\","codigoInterno":"  AB",)"
    R"("sigla":"xy","ativo":true,"nivel":255,"qtd":-32768,"grande":9007199254740993,"preco":10,"troco":-3.5,)"
    R"("taxa":1E-5,"valor":12345678901234.6,"fator":12345678901234.6,"peso":0.100000001490116,)"
    R"("guid":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}","dia":"2024-03-05","hora":"14:07:09.120",)"
    R"("momento":"2024-03-05T14:07:09.123Z","exato":"2024-03-05T14:07:09.123Z","curto":"2024-03-05T14:07:00.000Z",)"
    R"("nota":"texto [1, 2]","anota\u00E7\u00E3o":"anota\u00E7\u00E3o","longo":"longo",)"
    R"("extra":{"a":[1,2.50,"\u00E3"],"b":null},"foto":"SGVsbG8=","assinatura":"AQI=","fixo":"AQAAAA==",)"
    R"("anexo":"3q2+7w==","documento":"<a>b<\/a>","criado":"1999-12-31T23:59:59.997Z","nomefantasia":"X"},)"
    R"({"idcateqp":2,"grupoeqp":null,"descri\u00E7\u00E3o":null,"codigoInterno":null,"sigla":null,"ativo":null,)"
    R"("nivel":null,"qtd":null,"grande":null,"preco":null,"troco":null,"taxa":null,"valor":null,"fator":null,)"
    R"("peso":null,"guid":null,"dia":null,"hora":null,"momento":null,"exato":null,"curto":null,"nota":null,)"
    R"("anota\u00E7\u00E3o":null,"longo":null,"extra":null,"foto":null,"assinatura":null,"fixo":null,)"
    R"("anexo":null,"documento":null,"criado":"2000-01-01T00:00:00.000Z","nomefantasia":null}])";

} // namespace testing_tds
