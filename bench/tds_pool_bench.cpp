// The SQL Server path with and without connection reuse. The service runs in this process in front of the
// scripted TDS server of the tests (a CategEQP table of 36 rows), reached through the real FreeTDS ODBC
// driver; several client threads send GET /categeqp over keep-alive HTTP on loopback for a bounded time
// and number of requests. Two runs, each with a service and a TDS server of its own:
//   pooled  the pool as the service uses it (its default options)
//   fresh   the same pool keeping no connection past its use (a lifetime of zero): every request logs in
// Printed per run: requests, requests/s, p50 and p99 latency, the TDS logins the server saw and logins/s,
// and failed answers (anything but 200 with the expected rows); then the ratio of the two runs.
//
//   zorvel_bench_tds_pool [--seconds 10] [--clients 8] [--max-requests 200000]
#include "support/service_fixture.h"
#include "tds/tds_fixture.h"
#include "tds/tds_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    double seconds = 10;               // per run
    int clients = 8;                   // threads, each with one keep-alive connection
    std::size_t max_requests = 200000; // per run, whatever the time left
};

struct Table {
    tds::Rows rows;
    std::string json; // the answer every request must get
};

// CategEQP with 36 categories, and the JSON the service answers for it.
Table categories() {
    const char* names[] = {
        "IMPRESSORA", "NOTEBOOK", "MONITOR",           "ROTEADOR", "SWITCH", "NOBREAK",       "SERVIDOR",
        "TECLADO",    "SCANNER",  "PROJETOR",          "TELEFONE", "CAMERA", "ESTABILIZADOR", "MOUSE",
        "DESKTOP",    "TABLET",   "IMPRESSORA FISCAL", "LEITOR"};
    Table table;
    table.rows.columns = {{"IdCatEQP", tds::int_(), false}, {"GrupoEQP", tds::varchar(40)}};
    table.json = "[";
    for (int id = 1; id <= 36; ++id) {
        const std::string name = std::string(names[(id - 1) % std::size(names)]) + (id > 18 ? " II" : "");
        table.rows.rows.push_back({std::to_string(id), name});
        if (id > 1) table.json += ",";
        table.json += R"({"idcateqp":)" + std::to_string(id) + R"(,"grupoeqp":")" + name + "\"}";
    }
    table.json += "]";
    return table;
}

struct Run {
    std::string name;
    std::size_t requests = 0;
    std::size_t failures = 0;
    double seconds = 0;
    std::size_t logins = 0;
    std::vector<double> latencies_ms; // sorted
    std::string first_failure;

    double per_second(std::size_t count) const { return seconds > 0 ? count / seconds : 0; }
    double percentile(double p) const {
        if (latencies_ms.empty()) return 0;
        const auto index = static_cast<std::size_t>(p * static_cast<double>(latencies_ms.size() - 1));
        return latencies_ms[index];
    }
};

// Why an answer is not the expected list; empty when it is.
std::string fault(const testing_http::Answer& answer, const std::string& expected) {
    if (answer.status != 200)
        return "status " + std::to_string(answer.status) + ": " + answer.body.substr(0, 200);
    if (answer.body != expected) {
        const auto at =
            static_cast<std::size_t>(std::ranges::mismatch(answer.body, expected).in1 - answer.body.begin());
        const auto from = at < 40 ? 0 : at - 40;
        return "the body differs at byte " + std::to_string(at) + ": ..." + answer.body.substr(from, 120);
    }
    return {};
}

Run run(const std::string& name, db::PoolOptions pool, const Table& table, const Options& options) {
    tds::Server server({testing_tds::kDbUser, testing_tds::kDbPassword, testing_tds::kDatabase});
    server.answer("FROM [CategEQP]", table.rows);
    // At info every request adds an access line to the in-memory log; warnings and errors still show.
    testing_http::RunningService service(
        testing_tds::sqlserver_settings(testing_tds::loopback(server.port())) + "LogLevel=warning\n",
        std::move(pool));
    const std::string request = testing_http::request("GET", "/categeqp", testing_http::auth_header());

    // One request before the clock starts: the driver is loaded and the service answers as it should.
    {
        testing_http::Client client(service.port());
        if (const auto why = fault(client.send(request), table.json); !why.empty())
            throw std::runtime_error(name + ": the first request failed, " + why + "\n" +
                                     service.log().text());
    }

    Run result;
    result.name = name;
    const std::size_t logins_before = server.logins().size();
    std::atomic<std::size_t> issued{0};
    std::mutex merge;
    const auto start = Clock::now();
    const auto deadline =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    {
        std::vector<std::jthread> clients;
        for (int c = 0; c < options.clients; ++c) {
            clients.emplace_back([&] {
                std::vector<double> latencies;
                std::size_t failures = 0;
                std::string first_failure;
                std::optional<testing_http::Client> client;
                while (Clock::now() < deadline && issued.fetch_add(1) < options.max_requests) {
                    const auto sent = Clock::now();
                    std::string why;
                    try {
                        if (!client) client.emplace(service.port());
                        why = fault(client->send(request), table.json);
                    } catch (const std::exception& e) {
                        why = std::string("connection failed: ") + e.what();
                        client.reset(); // a new connection for the next request
                    }
                    latencies.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                    if (!why.empty() && failures++ == 0) first_failure = why;
                }
                const std::lock_guard lock(merge);
                result.latencies_ms.insert(result.latencies_ms.end(), latencies.begin(), latencies.end());
                result.failures += failures;
                if (result.first_failure.empty()) result.first_failure = first_failure;
            });
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.requests = result.latencies_ms.size();
    result.logins = server.logins().size() - logins_before;
    std::ranges::sort(result.latencies_ms);
    return result;
}

void print(const std::vector<Run>& runs) {
    std::printf("%-8s %9s %10s %8s %8s %8s %10s %9s\n", "mode", "requests", "req/s", "p50 ms", "p99 ms",
                "logins", "logins/s", "failures");
    for (const auto& r : runs)
        std::printf("%-8s %9zu %10.0f %8.2f %8.2f %8zu %10.1f %9zu\n", r.name.c_str(), r.requests,
                    r.per_second(r.requests), r.percentile(0.50), r.percentile(0.99), r.logins,
                    r.per_second(r.logins), r.failures);
    for (const auto& r : runs)
        if (r.failures > 0) std::printf("%s: first failure: %s\n", r.name.c_str(), r.first_failure.c_str());
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument("missing value after " + std::string(flag));
        const std::string value = argv[++i];
        std::size_t used = 0;
        if (flag == "--seconds") {
            options.seconds = std::stod(value, &used);
            if (!(options.seconds > 0 && options.seconds <= 600)) used = 0;
        } else if (flag == "--clients") {
            options.clients = std::stoi(value, &used);
            if (options.clients < 1 || options.clients > 256) used = 0;
        } else if (flag == "--max-requests") {
            options.max_requests = std::stoul(value, &used);
            if (options.max_requests < 1 || options.max_requests > 10'000'000) used = 0;
        } else {
            throw std::invalid_argument("unknown option " + std::string(flag));
        }
        if (used != value.size()) throw std::invalid_argument("bad value for " + std::string(flag));
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parse(argc, argv);
        const Table table = categories();
        std::printf("GET /categeqp (36 rows) through FreeTDS to the scripted TDS server on loopback: "
                    "%d clients, up to %.0f s and %zu requests per mode\n",
                    options.clients, options.seconds, options.max_requests);
        std::fflush(stdout);

        db::PoolOptions fresh;
        fresh.max_lifetime = std::chrono::seconds(0); // nothing outlives its lease: a login per request
        std::vector<Run> runs;
        runs.push_back(run("pooled", {}, table, options));
        runs.push_back(run("fresh", std::move(fresh), table, options));
        print(runs);

        const Run& pooled = runs[0];
        const Run& single = runs[1];
        if (single.per_second(single.requests) > 0)
            std::printf("pooled/fresh: %.1fx requests/s; logins per request %.4f pooled, %.4f fresh\n",
                        pooled.per_second(pooled.requests) / single.per_second(single.requests),
                        pooled.requests ? static_cast<double>(pooled.logins) / pooled.requests : 0.0,
                        single.requests ? static_cast<double>(single.logins) / single.requests : 0.0);
        return pooled.failures + single.failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
    } catch (const std::exception& e) {
        std::cerr << "zorvel_bench_tds_pool: " << e.what() << "\n";
        return EXIT_FAILURE;
    }
}
