// Connection reuse over HTTP on a real SQLite file: a changed settings file takes effect at the next
// request, a column added to a table appears within a connection's lifetime, a column removed or renamed
// never breaks the list of a resource whose column list is remembered per connection, and a database file
// replaced the ways an operator restores a copy is served at the next request.
#include "db/open.h"
#include "support/manual_clock.h"
#include "support/resource_fixture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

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
    auto clock = std::make_shared<testing_support::ManualClock>();
    db::PoolOptions pool;
    pool.max_lifetime = 300ms;
    pool.clock = clock;
    RunningService service(sqlite_settings(), pool);
    const auto database = service.dir() / "fixture.db";
    testing_files::make_database(database, kPersons);
    const auto get = [&] { return service.client().send(request("GET", "/pessoafj", auth_header())); };
    EXPECT_EQ(get().body, R"([{"idpess":1,"cnpj":"29.348.951\/0001-38","fone":"11 5555-0101"}])");

    testing_files::make_database(database, R"(ALTER TABLE "PessoaFJ" ADD COLUMN "Site00" varchar(60);
                                              ALTER TABLE "PessoaFJ" ADD COLUMN "NFe_CertificadoPass" text;
                                              UPDATE "PessoaFJ" SET "Site00" = 'x.com.br',
                                                                    "NFe_CertificadoPass" = 'segredo2';)");
    const auto a = get();
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.body.find("segredo"), std::string::npos) << a.body; // a withheld column never shows
    // Seen once the connection that read the old columns reaches its lifetime.
    clock->advance(300ms);
    const auto b = get();
    ASSERT_EQ(b.status, 200) << b.body;
    EXPECT_EQ(b.body,
              R"([{"idpess":1,"cnpj":"29.348.951\/0001-38","fone":"11 5555-0101","site00":"x.com.br"}])");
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

// ---- The database file replaced under the service ----

// The live file has seen writes since the copy was taken, as a restored backup's has: SQLite itself
// tells a copy written into a file it has open by the write count in the file's header.
constexpr const char* kOldCategories =
    R"(CREATE TABLE "CategEQP" ("IdCatEQP" int PRIMARY KEY, "GrupoEQP" text);
                                         INSERT INTO "CategEQP" VALUES (1, 'old'), (2, 'old');
                                         UPDATE "CategEQP" SET "GrupoEQP" = 'OLD';)";
constexpr const char* kNewCategories =
    R"(CREATE TABLE "CategEQP" ("IdCatEQP" int PRIMARY KEY, "GrupoEQP" text);
                                         INSERT INTO "CategEQP" VALUES (1, 'NEW'), (2, 'NEW');)";
constexpr const char* kOldList = R"([{"idcateqp":1,"grupoeqp":"OLD"},{"idcateqp":2,"grupoeqp":"OLD"}])";
constexpr const char* kNewList = R"([{"idcateqp":1,"grupoeqp":"NEW"},{"idcateqp":2,"grupoeqp":"NEW"}])";

std::string file_bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The rows of CategEQP in a database file, read directly.
int category_rows(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2(file.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_exec(
            db, R"(SELECT count(*) FROM "CategEQP")",
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::atoi(values[0]);
                return 0;
            },
            &rows, nullptr);
    }
    sqlite3_close(db);
    return rows;
}

// Clients reading the list over kept-alive connections until stopped (bounded in count), each answer with
// the time its request was sent.
class Readers {
public:
    Readers(const RunningService& service, int count) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this, &service] {
                auto client = service.client();
                for (int n = 0; n < 20000 && !stop_; ++n) {
                    const auto sent = std::chrono::steady_clock::now();
                    const auto a = client.send(request("GET", "/categeqp", auth_header()));
                    {
                        const std::lock_guard lock(mutex_);
                        answers_.push_back({sent, a.status, a.body});
                    }
                    answered_.notify_all();
                }
            });
    }
    ~Readers() { stop(); }
    void stop() {
        stop_ = true;
        for (auto& thread : threads_)
            if (thread.joinable()) thread.join();
    }
    // Waits (up to ten seconds) until `count` answers came to requests sent after `since`; false if they
    // did not.
    bool wait_for_answers_after(std::chrono::steady_clock::time_point since, std::size_t count) {
        std::unique_lock lock(mutex_);
        return answered_.wait_for(lock, std::chrono::seconds(10), [&] {
            return static_cast<std::size_t>(std::ranges::count_if(
                       answers_, [&](const Read& a) { return a.sent > since; })) >= count;
        });
    }
    // Answers to requests sent after `since`.
    std::vector<std::pair<int, std::string>> after(std::chrono::steady_clock::time_point since) {
        const std::lock_guard lock(mutex_);
        std::vector<std::pair<int, std::string>> out;
        for (const auto& a : answers_)
            if (a.sent > since) out.emplace_back(a.status, a.body);
        return out;
    }

private:
    struct Read {
        std::chrono::steady_clock::time_point sent;
        int status;
        std::string body;
    };
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable answered_;
    std::vector<Read> answers_;
    std::vector<std::thread> threads_;
};

// Each way of putting another copy in place: `gone` leaves the path without the database for a moment
// (deleted, or emptied), `put` puts the new copy there. `same_file`: the new copy is written into the old
// file, which then no longer holds the old rows anywhere.
struct Replacement {
    const char* way;
    std::function<void(const std::filesystem::path& database)> gone;
    std::function<void(const std::filesystem::path& database, const std::filesystem::path& copy)> put;
    bool same_file;
};

TEST(ReplacedDatabaseFile, IsServedAtTheNextRequestAndDeletesReachOnlyIt) {
    const auto rename_over = [](const std::filesystem::path& database, const std::filesystem::path& copy) {
        const auto staged = database.parent_path() / "staged.db";
        std::filesystem::copy_file(copy, staged);
        std::filesystem::rename(staged, database);
    };
    const auto copy_over = [](const std::filesystem::path& database, const std::filesystem::path& copy) {
        testing_files::write_file(database, file_bytes(copy)); // truncated and written in place, as cp does
    };
    const auto put_back = [](const std::filesystem::path& database, const std::filesystem::path& copy) {
        std::filesystem::copy_file(copy, database);
    };
    const Replacement replacements[] = {
        {"renamed over it", nullptr, rename_over, false},
        {"copied over it", nullptr, copy_over, true},
        {"deleted, then put back", [](const auto& database) { std::filesystem::remove(database); }, put_back,
         false},
        {"truncated, then restored", [](const auto& database) { std::filesystem::resize_file(database, 0); },
         copy_over, true},
    };
    for (const auto& r : replacements) {
        SCOPED_TRACE(r.way);
        RunningService service(sqlite_settings("zorvel.db"));
        const auto database = service.dir() / "zorvel.db";
        const auto copy = service.dir() / "backup.db";
        const auto old_file = service.dir() / "old-file.db"; // a second name for the old file
        testing_files::make_database(database, kOldCategories);
        testing_files::make_database(copy, kNewCategories);
        std::filesystem::create_hard_link(database, old_file);
        const auto get = [&] { return service.client().send(request("GET", "/categeqp", auth_header())); };

        Readers readers(service, 2);
        EXPECT_EQ(get().body, kOldList);
        if (r.gone) {
            r.gone(database);
            const auto gap = get();
            EXPECT_NE(gap.status, 200) << gap.body; // never the rows of a file no longer there
            EXPECT_EQ(gap.body.find("OLD"), std::string::npos) << gap.body;
        }
        r.put(database, copy);
        const auto replaced = std::chrono::steady_clock::now();
        EXPECT_EQ(get().body, kNewList);

        const auto deleted = service.client().send(request("DELETE", "/categeqp/2", auth_header()));
        EXPECT_EQ(deleted.status, 200) << deleted.body;
        EXPECT_EQ(get().body, R"([{"idcateqp":1,"grupoeqp":"NEW"}])");
        // Readers asked again after the replacement, however busy the machine is.
        EXPECT_TRUE(readers.wait_for_answers_after(replaced, 4));
        readers.stop();
        EXPECT_EQ(category_rows(database), 1);
        if (!r.same_file) {
            EXPECT_EQ(category_rows(old_file), 2); // the old file was left alone
        }

        // Every reader's request sent after the replacement read the new file.
        const auto late = readers.after(replaced);
        EXPECT_FALSE(late.empty());
        for (const auto& [status, body] : late) {
            ASSERT_EQ(status, 200) << body;
            ASSERT_NE(body.find("NEW"), std::string::npos) << body;
        }
    }
}

// The service's own deletes change the file too: they keep the connections, where a change made by
// another program (here another SQLite connection, as a restore tool could be) retires them.
TEST(ReplacedDatabaseFile, OwnDeletesKeepTheConnections) {
    std::atomic<int> opened{0};
    db::PoolOptions pool;
    pool.open = [&opened](const db::Params& params) {
        ++opened;
        return db::open(params);
    };
    RunningService service(sqlite_settings("zorvel.db"), pool);
    const auto database = service.dir() / "zorvel.db";
    testing_files::make_database(database, kOldCategories);
    auto client = service.client();
    const auto get = [&] { return client.send(request("GET", "/categeqp", auth_header())).body; };

    EXPECT_EQ(get(), kOldList);
    EXPECT_EQ(client.send(request("DELETE", "/categeqp/2", auth_header())).status, 200);
    EXPECT_EQ(get(), R"([{"idcateqp":1,"grupoeqp":"OLD"}])");
    EXPECT_EQ(opened, 1);

    testing_files::make_database(database, R"(UPDATE "CategEQP" SET "GrupoEQP" = 'OTHER';)");
    EXPECT_EQ(get(), R"([{"idcateqp":1,"grupoeqp":"OTHER"}])");
    EXPECT_EQ(opened, 2);
}

} // namespace
