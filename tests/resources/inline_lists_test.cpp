// Lists are first tried on the connection's own I/O thread under a deadline, and run on the worker pool
// when they overrun it or would wait. Over HTTP on a real SQLite file: the answers are the same bytes
// wherever a list ran, and a list waiting for a writer's lock never holds up the other requests of its
// I/O thread.
#include "support/resource_fixture.h"

#include <gtest/gtest.h>

#include "db/sqlite_connection.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testing_resources;
using namespace std::chrono_literals;

// 3,000 categories: enough work that a list of them overruns a deadline of a microsecond.
std::string categories_script() {
    std::string script = R"(CREATE TABLE "CategEQP" ("IdCatEQP" int PRIMARY KEY, "GrupoEQP" varchar(40));)";
    script += R"(WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000)
                 INSERT INTO "CategEQP" SELECT x, CASE x % 3 WHEN 0 THEN 'Bombas ' || x
                                                            WHEN 1 THEN 'válvulas ' || x
                                                            ELSE 'Motores' END FROM n;)";
    return script;
}

// An answer as a client sees it: status, every header in order, body.
std::string whole(const Answer& answer) {
    std::string text = std::to_string(answer.status) + "\n";
    for (const auto& field : answer.headers)
        text.append(field.name_string()).append(": ").append(field.value()).append("\n");
    return text + "\n" + answer.body;
}

std::unique_ptr<RunningService> service_with(
    http::ServerOptions options, std::function<void(app::Service&)> before_start = [](app::Service&) {}) {
    auto service = std::make_unique<RunningService>(sqlite_settings(), before_start, "127.0.0.1", options);
    testing_files::make_database(service->dir() / "fixture.db", categories_script().c_str());
    return service;
}

TEST(InlineLists, AnswersAreTheSameWhereverTheListRan) {
    // The usual budget (most lists answered on the I/O thread), none (all on the pool), and one every
    // long list overruns (declined midway, then run on the pool; later sent there at once).
    std::vector<std::unique_ptr<RunningService>> services;
    for (const auto budget : {http::ServerOptions{}.inline_budget, 0us, 1us}) {
        http::ServerOptions options;
        options.inline_budget = budget;
        services.push_back(service_with(options));
    }
    const std::vector<std::string> targets = {"/categeqp", "/categeqp?GrupoEQP=motores",
                                              "/categeqp?GrupoEQP=V%C3%81LVULAS%201*",
                                              "/categeqp?GrupoEQP=nada", "/categeqp?GrupoEQP=%zz"};
    for (int round = 0; round < 3; ++round) {
        for (const auto& target : targets) {
            std::vector<std::string> answers;
            for (auto& service : services)
                answers.push_back(whole(service->client().send(request("GET", target, auth_header()))));
            EXPECT_EQ(answers[0], answers[1]) << target;
            EXPECT_EQ(answers[0], answers[2]) << target;
            if (target == "/categeqp") {
                // The first 500 rows: a list is bounded.
                std::size_t rows = 0;
                for (auto at = answers[0].find("\"idcateqp\""); at != std::string::npos;
                     at = answers[0].find("\"idcateqp\"", at + 1))
                    ++rows;
                EXPECT_EQ(rows, 500u);
            }
            if (target == "/categeqp?GrupoEQP=nada") {
                EXPECT_EQ(answers[0].substr(0, 3), "404");
            }
        }
    }
    // A list declined and run again is one request: one access line, and the same warnings (those of
    // the malformed query) as where every list runs on the pool.
    const auto complaints = [](RunningService& service) {
        std::vector<std::string> found;
        for (const auto& line : service.log().lines())
            if (line.starts_with("warning:") || line.starts_with("error:")) found.push_back(line);
        return found;
    };
    for (auto& service : services) {
        // The access line of an answer is written just after it is sent.
        EXPECT_EQ(service->log().wait_for("\"GET /categeqp\" 200", 3), 3u);
        EXPECT_EQ(complaints(*service), complaints(*services[1]));
    }
    EXPECT_EQ(complaints(*services[1]).size(), 3u);
}

// Tells when a request for `path` first enters the steps once armed, and on which thread: a list is tried
// on its connection's I/O thread before anything else of it runs.
struct FirstEntry {
    std::string path;
    std::atomic<bool> armed{false};
    std::atomic<bool> seen{false};
    std::promise<std::thread::id> thread;

    http::Step step() {
        return [this](http::Request& request, http::Response&, const http::Next& next) {
            if (armed.load() && request.path() == path && !seen.exchange(true))
                thread.set_value(std::this_thread::get_id());
            next();
        };
    }
};

TEST(InlineLists, AListWaitingForALockDoesNotHoldUpItsThread) {
    http::ServerOptions options;
    options.io_threads = 1; // every connection on the one I/O thread
    FirstEntry list;
    list.path = "/categeqp";
    std::atomic<std::thread::id> ping_thread;
    const auto service = service_with(options, [&](app::Service& s) {
        s.front().use(list.step());
        s.front().use([&](http::Request& request, http::Response&, const http::Next& next) {
            if (request.path() == "/ping") ping_thread.store(std::this_thread::get_id());
            next();
        });
    });
    const auto database = service->dir() / "fixture.db";
    auto lister = service->client();
    // A first list leaves an idle pooled connection, which the next one tries on the I/O thread.
    ASSERT_EQ(lister.send(request("GET", "/categeqp?GrupoEQP=motores", auth_header())).status, 200);

    auto writer = db::open_sqlite(database);
    writer->prepare("BEGIN EXCLUSIVE")->execute();
    auto reached = list.thread.get_future();
    list.armed = true;
    lister.write(request("GET", "/categeqp?GrupoEQP=motores", auth_header()));
    // The list reaches the I/O thread first. It waits for the lock on a worker; the I/O thread answers
    // others meanwhile.
    ASSERT_EQ(reached.wait_for(10s), std::future_status::ready) << "the list never arrived";
    auto other = service->client();
    other.write(request("GET", "/ping", auth_header()));
    ASSERT_TRUE(other.readable_within(2000)) << "the I/O thread is held up";
    EXPECT_EQ(other.read().body, "pong");
    EXPECT_EQ(reached.get(), ping_thread.load()) << "the list was not tried on the I/O thread";
    EXPECT_FALSE(lister.readable_within(0)) << "the list went through a held lock";

    writer->prepare("ROLLBACK")->execute();
    const auto listed = lister.read();
    EXPECT_EQ(listed.status, 200);
    EXPECT_NE(listed.body.find("\"grupoeqp\":\"Motores\""), std::string::npos);
}

} // namespace
