// The OData feed against SQL Server, through the real FreeTDS driver and the scripted TDS server: every
// column type in its OData form and in the metadata, the page's statement with its count and its next
// link, /$count, one entity by key, and the errors and rights, which answer before any statement.
#include "tds/every_type.h"
#include "tds/tds_fixture.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

namespace {

using namespace testing_tds;

// The service before the scripted server, with a feed page of two rows and a client that may list only
// the banks.
class TdsFeed : public ::testing::Test {
protected:
    // The two answers scripted here serve the whole fixture: the columns the service learns for
    // CategEQP, and a fixed count. A test adds its own "ORDER BY" answer for the page it wants.
    // The settings text needs the server's port, so the server has to be up before the service is
    // built.
    TdsFeed()
        : tds_({kDbUser, kDbPassword, kDatabase}),
          service_(
              sqlserver_settings(loopback(tds_.port())) +
              "ODataPageSize=2\n[Client leitor]\nPassword=leitor-1234\nAllow=GET /odata, GET /bancos\n") {
        // Columns with no rows, as the statement itself asks for none. The types, lengths and
        // nullability in the metadata test come from this answer.
        tds_.answer("SELECT TOP 0 * FROM [CategEQP]", tds::Rows{every_type_columns(), {}});
        // 7 differs on purpose from the two or three rows the tests script for a page, so a total
        // taken from the rows would show up as a wrong number.
        tds_.answer("SELECT COUNT(*)", tds::Rows{{{"", tds::int_()}}, {{"7"}}});
    }
    // The body runs before the members are destroyed, so the server can still be asked for its
    // messages. A malformed TDS exchange thus fails a test whose own checks passed.
    ~TdsFeed() override {
        for (const auto& message : tds_.messages())
            EXPECT_FALSE(message.starts_with("PROTOCOL ERROR")) << message;
    }
    // Headers given by a caller replace the default ones, login included: a test that wants an
    // extra header passes auth_header() plus its own.
    Answer get(const std::string& target, const std::string& headers = auth_header()) {
        return service_.client().send(request("GET", target, headers));
    }
    // Order matters: members are built in the order declared and destroyed in reverse. The port
    // exists when service_ reads it, and the service is gone before the server it talks to.
    tds::Server tds_;
    RunningService service_;
};

// Two rows fill the page of two exactly, so the body ends after "value" with no next link. The
// second row shows that a null column is written as null, not left out.
TEST_F(TdsFeed, EveryTypeInItsODataForm) {
    tds_.answer("ORDER BY", tds::Rows{every_type_columns(), every_type_rows()});
    const auto a = get("/odata/CategEQP");
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.header("Content-Type"), "application/json;odata.metadata=minimal");
    EXPECT_EQ(
        a.body,
        R"({"@odata.context":"\/odata\/$metadata#CategEQP","value":[{"IdCatEQP":1,"GrupoEQP":"TIPOS",)"
        R"("Descri\u00E7\u00E3o":"S\u00E3o Paulo\/SP \"x\" \\","Codigo_Interno":"  AB","Sigla":"xy","Ativo":true,)"
        R"("Nivel":255,"Qtd":-32768,"Grande":9007199254740993,"Preco":10,"Troco":-3.5,"Taxa":1e-05,)"
        R"("Valor":12345678901234.568,"Fator":12345678901234.568,"Peso":0.1,)"
        R"("Guid":"6F9619FF-8B86-D011-B42D-00C04FC964FF","Dia":"2024-03-05","Hora":"14:07:09.120",)"
        R"("Momento":"2024-03-05T14:07:09.123Z","Exato":"2024-03-05T14:07:09.123Z",)"
        R"("Curto":"2024-03-05T14:07:00.000Z","Nota":"texto [1, 2]","Anota\u00E7\u00E3o":"anota\u00E7\u00E3o",)"
        R"("Longo":"longo","Extra":" {\"a\": [1, 2.50, \"\u00E3\"], \"b\": null} ","Foto":"SGVsbG8=",)"
        R"("Assinatura":"AQI=","Fixo":"AQAAAA==","Anexo":"3q2-7w==","Documento":"<a>b<\/a>",)"
        R"("Criado":"1999-12-31T23:59:59.997Z","Nome_Fantasia":"X"},)"
        R"({"IdCatEQP":2,"GrupoEQP":null,"Descri\u00E7\u00E3o":null,"Codigo_Interno":null,"Sigla":null,)"
        R"("Ativo":null,"Nivel":null,"Qtd":null,"Grande":null,"Preco":null,"Troco":null,"Taxa":null,)"
        R"("Valor":null,"Fator":null,"Peso":null,"Guid":null,"Dia":null,"Hora":null,"Momento":null,)"
        R"("Exato":null,"Curto":null,"Nota":null,"Anota\u00E7\u00E3o":null,"Longo":null,"Extra":null,)"
        R"("Foto":null,"Assinatura":null,"Fixo":null,"Anexo":null,"Documento":null,)"
        R"("Criado":"2000-01-01T00:00:00.000Z","Nome_Fantasia":null}]})");
    // Exact numbers as strings where the client asks for them.
    const auto exact = get("/odata/CategEQP?$select=Grande,Valor",
                           auth_header() + "Accept: application/json;IEEE754Compatible=true\r\n");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: a client reading JSON numbers as
    // doubles would get 9007199254740992. The quote after the colon is what tells this form from
    // the plain number in the body above.
    EXPECT_NE(exact.body.find(R"("Grande":"9007199254740993")"), std::string::npos) << exact.body;
    EXPECT_NE(exact.body.find(R"("Valor":"12345678901234.568")"), std::string::npos) << exact.body;
}

TEST_F(TdsFeed, MetadataTypesFromTheServersColumns) {
    const auto a = get("/odata/$metadata");
    ASSERT_EQ(a.status, 200) << a.body;
    // The fragments are whole elements, so they also pin what is absent: Longo has no MaxLength,
    // and Ativo no Nullable. The accented name is an ordinary literal because a raw string would
    // not process \x escapes; the last one ends properly since "o" is not a hex digit.
    for (const char* property :
         {R"(<Property Name="IdCatEQP" Type="Edm.Int32" Nullable="false"/>)",
          R"(<Property Name="GrupoEQP" Type="Edm.String" MaxLength="40"/>)",
          "<Property Name=\"Descri\xC3\xA7\xC3\xA3o\" Type=\"Edm.String\" MaxLength=\"100\"/>",
          R"(<Property Name="Codigo_Interno" Type="Edm.String" MaxLength="8"/>)",
          R"(<Property Name="Ativo" Type="Edm.Boolean"/>)", R"(<Property Name="Nivel" Type="Edm.Int16"/>)",
          R"(<Property Name="Qtd" Type="Edm.Int16"/>)", R"(<Property Name="Grande" Type="Edm.Int64"/>)",
          R"(<Property Name="Preco" Type="Edm.Decimal" Precision="19" Scale="4"/>)",
          // A nullable smallmoney travels as MONEYN, which the driver names money.
          R"(<Property Name="Troco" Type="Edm.Decimal" Precision="19" Scale="4"/>)",
          R"(<Property Name="Taxa" Type="Edm.Decimal" Precision="12" Scale="6"/>)",
          R"(<Property Name="Valor" Type="Edm.Decimal" Precision="20" Scale="4"/>)",
          R"(<Property Name="Fator" Type="Edm.Double"/>)", R"(<Property Name="Peso" Type="Edm.Single"/>)",
          R"(<Property Name="Guid" Type="Edm.Guid"/>)", R"(<Property Name="Dia" Type="Edm.Date"/>)",
          R"(<Property Name="Hora" Type="Edm.TimeOfDay" Precision="3"/>)",
          R"(<Property Name="Exato" Type="Edm.DateTimeOffset" Precision="3"/>)",
          R"(<Property Name="Longo" Type="Edm.String"/>)", R"(<Property Name="Foto" Type="Edm.Binary"/>)",
          R"(<Property Name="Fixo" Type="Edm.Binary" MaxLength="4"/>)",
          R"(<Property Name="Documento" Type="Edm.String"/>)",
          R"(<Property Name="Criado" Type="Edm.DateTimeOffset" Nullable="false" Precision="3"/>)",
          R"(<Property Name="Nome_Fantasia" Type="Edm.String" MaxLength="20"/>)",
          R"(<EntityContainer Name="Container"><EntitySet Name="CategEQP" EntityType="Zorvel.CategEQP">)"})
        EXPECT_NE(a.body.find(property), std::string::npos) << property << "\n" << a.body;
}

TEST_F(TdsFeed, APageItsCountAndTheNextLink) {
    // One row more than the page: another page follows, continued after the page's last key.
    tds_.answer("ORDER BY", tds::Rows{{{"IdCatEQP", tds::int_(), false}, {"Nivel", tds::int_()}},
                                      {{"3", "1"}, {"5", "1"}, {"6", "2"}}});
    const auto a = get("/odata/CategEQP?$select=IdCatEQP,Nivel&$filter=Nivel%20ge%201&$count=true");
    ASSERT_EQ(a.status, 200) << a.body;
    const auto page = boost::json::parse(a.body).as_object();
    // The total comes from the count statement, not from the three scripted rows.
    EXPECT_EQ(page.at("@odata.count").as_int64(), 7);
    EXPECT_EQ(page.at("value").as_array().size(), 2u);
    const std::string next(page.at("@odata.nextLink").as_string());
    // The link repeats the client's options as written, %20 included, and adds the token, so it
    // can be sent back below as it stands.
    EXPECT_TRUE(next.starts_with("/odata/CategEQP?$select=IdCatEQP,Nivel&$filter=Nivel%20ge%201&$count=true&"
                                 "$skiptoken="))
        << next;
    auto requests = tds_.requests();
    // Index 0 is the question for the columns; the count comes next, then the page. The count
    // shares the page's filter but has no order or offset.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].text, "SELECT COUNT(*) FROM [CategEQP] WHERE ([Nivel] >= @P1)");
    EXPECT_EQ(requests[2].text, "SELECT [IdCatEQP], [Nivel] FROM [CategEQP] WHERE ([Nivel] >= @P1) ORDER BY "
                                "[IdCatEQP] OFFSET @P2 ROWS FETCH NEXT @P3 ROWS ONLY");
    ASSERT_EQ(requests[2].params.size(), 3u);
    // The page size plus one: 2 + 1 = 3. The extra row, key 6 here, only tells that another page
    // follows, and is not in the answer.
    EXPECT_EQ(requests[2].params[2].value, "3");
    // The next page: the rows after key 5, its value a parameter.
    EXPECT_EQ(get(next).status, 200);
    // The earlier list is a copy, so it has to be fetched again to include the next page's
    // statement.
    requests = tds_.requests();
    const auto& continued = requests.back();
    EXPECT_NE(continued.text.find("[IdCatEQP] > @P"), std::string::npos) << continued.text;
    // The key's position among the parameters is left open, as the filter binds values too. The
    // filter's value is 1 and the row count 3, so neither can be mistaken for the 5.
    bool bound = false;
    for (const auto& p : continued.params)
        bound = bound || p.value == "5";
    EXPECT_TRUE(bound) << "the last key is bound";
    EXPECT_EQ(get("/odata/CategEQP/$count").body, "7");
}

TEST_F(TdsFeed, OneEntityByKeyErrorsAndRights) {
    // A column but no rows: the key matches nothing, which must give a 404 with an error object
    // rather than an empty entity.
    tds_.answer("ORDER BY", tds::Rows{{{"IdCatEQP", tds::int_(), false}}, {}});
    const auto none = get("/odata/CategEQP(42)");
    EXPECT_EQ(none.status, 404) << none.body;
    EXPECT_NE(none.body.find(R"({"error":{"code":"404",)"), std::string::npos) << none.body;
    const auto requests = tds_.requests();
    // Stops the test here if nothing was run, since back() on an empty list is undefined.
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().text.find("WHERE ([IdCatEQP] = @P1)"), std::string::npos)
        << requests.back().text;
    EXPECT_EQ(requests.back().params.at(0).value, "42");
    // Taken after the 404 above, which did run a statement; the three refusals that follow must
    // leave the number unchanged.
    const auto before = tds_.requests().size();
    EXPECT_EQ(get("/odata/CategEQP?$top=0").status, 400);
    EXPECT_EQ(get("/odata/CategEQP?$expand=X").status, 501);
    // This client may GET /odata, but its rights name no list except /bancos: access to the feed
    // does not open CategEQP.
    const auto forbidden = get("/odata/CategEQP", auth_header("leitor", "leitor-1234"));
    EXPECT_EQ(forbidden.status, 403);
    EXPECT_NE(forbidden.body.find(R"({"error":{"code":"403",)"), std::string::npos) << forbidden.body;
    EXPECT_EQ(tds_.requests().size(), before) << "a refused request ran a statement";
}

} // namespace
