// Connection reuse over HTTP on a real SQLite file: a changed settings file takes effect at the next
// request, a column added to a table appears within a connection's lifetime, and a column removed or
// renamed never breaks the list of a resource whose column list is remembered per connection.
#include "support/resource_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace testing_resources;
using namespace std::chrono_literals;

TEST(ConnectionReuse, ChangedDatabaseFileTakesEffectAtTheNextRequest) {
    RunningService service(sqlite_settings("a.db"));
    const auto& dir = service.dir();
    testing_files::make_database(dir / "a.db", R"(CREATE TABLE "CategEQP" ("IdCatEQP" int, "GrupoEQP" text);
                                                  INSERT INTO "CategEQP" VALUES (1, 'A');)");
    testing_files::make_database(dir / "b.db", R"(CREATE TABLE "CategEQP" ("IdCatEQP" int, "GrupoEQP" text);
                                                  INSERT INTO "CategEQP" VALUES (2, 'B');)");
    const auto get = [&] { return service.client().send(request("GET", "/categeqp", auth_header())).body; };
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(get(), R"([{"idcateqp":1,"grupoeqp":"A"}])");
        EXPECT_EQ(get(), R"([{"idcateqp":1,"grupoeqp":"A"}])");
        testing_files::write_file(service.settings_file(), sqlite_settings("b.db"));
        EXPECT_EQ(get(), R"([{"idcateqp":2,"grupoeqp":"B"}])");
        testing_files::write_file(service.settings_file(), sqlite_settings("a.db"));
    }
}

constexpr const char* kPersons = R"(
CREATE TABLE "PessoaFJ" ("IdPess" int NOT NULL PRIMARY KEY, "CNPJ" varchar(18), "NFe_HostPass" varchar(30),
                         "Fone" varchar(20));
INSERT INTO "PessoaFJ" VALUES (1, '29.348.951/0001-38', 'segredo', '11 5555-0101');
)";

TEST(ConnectionReuse, AddedColumnAppearsWithinTheConnectionLifetime) {
    db::PoolOptions pool;
    pool.max_lifetime = 300ms;
    RunningService service(sqlite_settings(), pool);
    const auto database = service.dir() / "fixture.db";
    testing_files::make_database(database, kPersons);
    const auto get = [&] { return service.client().send(request("GET", "/pessoafj", auth_header())); };
    EXPECT_EQ(get().body, R"([{"idpess":1,"cnpj":"29.348.951\/0001-38","fone":"11 5555-0101"}])");

    testing_files::make_database(database, R"(ALTER TABLE "PessoaFJ" ADD COLUMN "Site00" varchar(60);
                                              ALTER TABLE "PessoaFJ" ADD COLUMN "NFe_CertificadoPass" text;
                                              UPDATE "PessoaFJ" SET "Site00" = 'x.com.br',
                                                                    "NFe_CertificadoPass" = 'segredo2';)");
    const auto start = std::chrono::steady_clock::now();
    std::string body;
    do {
        const auto a = get();
        ASSERT_EQ(a.status, 200) << a.body;
        body = a.body;
        EXPECT_EQ(body.find("segredo"), std::string::npos) << body; // a withheld column never shows
        if (body.find("site00") != std::string::npos) break;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() - start < 3s);
    EXPECT_EQ(body,
              R"([{"idpess":1,"cnpj":"29.348.951\/0001-38","fone":"11 5555-0101","site00":"x.com.br"}])");
    // Seen no later than the lifetime (with room for the pool's own pace and a shared machine).
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(ConnectionReuse, RemovedOrRenamedColumnNeverBreaksTheList) {
    RunningService service(sqlite_settings()); // the column list stays remembered for minutes
    const auto database = service.dir() / "fixture.db";
    testing_files::make_database(database, kPersons);
    const auto get = [&] { return service.client().send(request("GET", "/pessoafj", auth_header())); };
    EXPECT_EQ(get().body, R"([{"idpess":1,"cnpj":"29.348.951\/0001-38","fone":"11 5555-0101"}])");

    testing_files::make_database(database, R"(ALTER TABLE "PessoaFJ" DROP COLUMN "Fone";)");
    auto a = get();
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, R"([{"idpess":1,"cnpj":"29.348.951\/0001-38"}])");

    testing_files::make_database(database, R"(ALTER TABLE "PessoaFJ" RENAME COLUMN "CNPJ" TO "CPF_CNPJ";)");
    a = get();
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, R"([{"idpess":1,"cpfCnpj":"29.348.951\/0001-38"}])");
}

} // namespace
