// GET /ready and GET /metrics over HTTP on loopback, against a real SQLite file: readiness follows the
// database file, and the counters, read with Prometheus's own parser, move with the requests made.
#include "app/monitoring.h"
#include "http/metrics.h"
#include "support/certificates.h"
#include "support/resource_fixture.h"
#include "support/tls_client.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace {

using namespace testing_resources;

// Compares what /metrics reports before and after known requests, and follows /ready while the
// SQLite file is taken away and put back. scrape() fetches the text, and parse_with_prometheus()
// runs a Python script over it and fills a Parsed from the tab-separated answer. sample_key()
// spells its keys as that script does, or lookups would miss. Counters run on for the life of the
// service, so the tests look at differences between two scrapes, and a scrape is itself a counted
// request. The last test feeds an http::Exposition's text to the parser without any service.
constexpr const char* kCategories = R"(
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40));
INSERT INTO "CategEQP" VALUES (1, 'IMPRESSORA'), (2, 'MONITOR');
)";

// The database login's password in the settings: SQLite does not read it, and it must show nowhere.
constexpr const char* kDatabasePassword = "db-S3cret-pw";

// What Prometheus's parser read from a metrics text: samples by name and labels (as the helper script
// writes them: JSON with sorted keys), and each family's type and help.
struct Parsed {
    // A key looks like zorvel_http_requests_total{"route": "/ping", "status": "401"}.
    std::map<std::string, double> samples;
    std::map<std::string, std::pair<std::string, std::string>> families; // name: type, help as JSON
    // A missing sample reads as 0, so a counter that first appears in the second scrape still
    // gives the right difference. A misspelt key reads as 0 as well.
    double at(const std::string& key) const {
        const auto it = samples.find(key);
        return it == samples.end() ? 0.0 : it->second;
    }
};

std::string sample_key(const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& labels) {
    std::string key = name + "{";
    for (std::size_t i = 0; i < labels.size(); ++i)
        key += (i ? ", \"" : "\"") + labels[i].first + "\": \"" + labels[i].second + "\"";
    return key + "}";
}

std::string requests_key(const std::string& route, const std::string& status) {
    return sample_key("zorvel_http_requests_total", {{"route", route}, {"status", status}});
}

// Runs tests/app/parse_metrics.py on `text`; fails the test when the parser refuses it.
Parsed parse_with_prometheus(const std::string& text) {
    // The parser reads the text from a file in this folder, so the folder must exist until
    // pclose() has returned.
    testing_files::TempFolder dir;
    const auto file = dir / "metrics.txt";
    testing_files::write_file(file, text);
    // Standard error is joined to standard output, so that the parser's complaint appears in the
    // failure message below.
    const std::string command = std::string(ZORVEL_METRICS_PYTHON) + " " + ZORVEL_SOURCE_DIR +
                                "/tests/app/parse_metrics.py '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::string output;
    if (pipe) {
        char chunk[4096];
        // Reads until the script closes its output. Closing the pipe earlier could cut the script
        // off while it is still writing.
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
            output.append(chunk, n);
    }
    // pclose() waits for the script and returns its exit status; -1 stands in when the pipe never
    // opened, so the check below fails in that case too.
    const int status = pipe ? pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << "Prometheus's parser (python3-prometheus-client, scripts/install-deps.sh) "
                            "refused the text or is missing:\n"
                         << output << "\n--- text ---\n"
                         << text;
    Parsed parsed;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        // Only rows of four cells with a known first cell are taken. Other lines, such as error
        // text from the joined standard error, are passed over.
        if (fields.size() == 4 && fields[0] == "sample")
            parsed.samples[fields[1] + fields[2]] = std::stod(fields[3]);
        else if (fields.size() == 4 && fields[0] == "family")
            parsed.families[fields[1]] = {fields[2], fields[3]};
    }
    return parsed;
}

class Monitoring : public testing::Test {
protected:
    Monitoring() : service_(sqlite_settings() + "PasswordSQL=" + kDatabasePassword + "\n") {
        testing_files::make_database(database(), kCategories);
    }
    std::filesystem::path database() const { return service_.dir().path() / "fixture.db"; }
    Answer get(const std::string& target, const std::string& headers = auth_header()) {
        return service_.client().send(request("GET", target, headers));
    }
    Parsed scrape() {
        const auto a = get("/metrics");
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
        EXPECT_EQ(a.body.find(kPassword), std::string::npos);
        EXPECT_EQ(a.body.find(kDatabasePassword), std::string::npos);
        return parse_with_prometheus(a.body);
    }

    RunningService service_;
};

TEST_F(Monitoring, ReadyFollowsTheDatabaseFileWhilePingStaysAsItIs) {
    const auto ready = get("/ready");
    EXPECT_EQ(ready.status, 200);
    EXPECT_EQ(ready.body, "ready");
    EXPECT_EQ(ready.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(get("/ready", "").status, 401);

    // A copy is set aside first, so that the same data can return under the same path later.
    const auto kept = service_.dir() / "kept.db";
    std::filesystem::copy_file(database(), kept);
    // On Linux, a connection already open on the file would go on working after its removal, so
    // the 503 below shows that readiness does not rest on such a connection alone.
    std::filesystem::remove(database());
    const auto gone = get("/ready");
    EXPECT_EQ(gone.status, 503);
    EXPECT_EQ(gone.header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_TRUE(gone.body.starts_with("not ready: ")) << gone.body;
    EXPECT_NE(gone.body.find("file not found"), std::string::npos) << gone.body;
    EXPECT_EQ(gone.body.find(kDatabasePassword), std::string::npos);
    EXPECT_EQ(gone.body.find(kPassword), std::string::npos);
    // /ping does not depend on the database: it answers as before while /ready refuses.
    const auto ping = get("/ping");
    EXPECT_EQ(ping.status, 200);
    EXPECT_EQ(ping.body, "pong");
    EXPECT_EQ(ping.header("Content-Type"), "text/html; charset=utf-8");

    std::filesystem::copy_file(kept, database());
    // The same service recovers on its own once the file is back, without a restart.
    const auto back = get("/ready");
    EXPECT_EQ(back.status, 200);
    EXPECT_EQ(back.body, "ready");
}

// Readiness reads what a list reads: a database another program holds locked is not ready, and says so
// within the readiness bound, while the answer names no file path (the log keeps it).
TEST_F(Monitoring, ReadyIsNotWhileAnotherProgramLocksTheDatabase) {
    ASSERT_EQ(get("/ready").status, 200); // a pooled connection now waits, idle
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(database().string().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto start = std::chrono::steady_clock::now();
    const auto locked = get("/ready");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(locked.status, 503);
    EXPECT_TRUE(locked.body.starts_with("not ready: ")) << locked.body;
    EXPECT_NE(locked.body.find("locked"), std::string::npos) << locked.body;
    EXPECT_LT(took, app::kReadyWithin + std::chrono::milliseconds(500));
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(get("/ready").body, "ready");

    // A missing file: the answer says what, the log says where.
    const auto moved = service_.dir() / "moved.db";
    std::filesystem::rename(database(), moved);
    const auto gone = get("/ready");
    EXPECT_EQ(gone.status, 503);
    EXPECT_EQ(gone.body, "not ready: cannot open the SQLite database: file not found");
    EXPECT_EQ(gone.body.find(service_.dir().path().string()), std::string::npos) << gone.body;
    EXPECT_TRUE(service_.log().wait_for(database().string() + ": file not found")) << service_.log().text();
    std::filesystem::rename(moved, database());
}

TEST_F(Monitoring, CountersMoveWithTheRequestsMade) {
    const auto before = scrape();
    for (const auto& family :
         {"zorvel_http_requests", "zorvel_http_request_duration_seconds", "zorvel_http_response_body_bytes",
          "zorvel_db_pool_connections", "zorvel_db_pool_opened", "zorvel_db_pool_waits",
          "zorvel_db_pool_wait_timeouts", "zorvel_db_errors", "zorvel_http_answer_budget_used_bytes",
          "zorvel_tls_handshakes", "zorvel_tls_handshake_failures", "zorvel_auth_failures"}) {
        ASSERT_TRUE(before.families.contains(family)) << family;
        EXPECT_NE(before.families.at(family).first, "unknown") << family;
        EXPECT_GT(before.families.at(family).second.size(), 2u) << family; // more than ""
    }

    std::size_t body_bytes = 0;
    const auto counted = [&](const Answer& a, int status) {
        EXPECT_EQ(a.status, status) << a.body;
        body_bytes += a.body.size();
    };
    counted(get("/categeqp"), 200);
    counted(get("/categeqp?GrupoEQP=MON*"), 200);
    counted(get("/categeqp?GrupoEQP=NONE"), 404);
    counted(get("/bairros"), 500); // no such table: a database failure
    counted(get("/no/such/%22path%5C%0A"), 404);
    counted(service_.client().send(request("DELETE", "/categeqp/abc", auth_header())), 400);
    counted(get("/ping", auth_header(kUser, "wrong")), 401);
    const auto after = scrape();

    const auto moved = [&](const std::string& key) { return after.at(key) - before.at(key); };
    EXPECT_EQ(moved(requests_key("/categeqp", "200")), 2);
    EXPECT_EQ(moved(requests_key("/categeqp", "404")), 1);
    EXPECT_EQ(moved(requests_key("/bairros", "500")), 1);
    EXPECT_EQ(moved(requests_key("unmatched", "404")), 1);
    EXPECT_EQ(moved(requests_key("/categeqp/:id", "400")), 1);
    EXPECT_EQ(moved(requests_key("/ping", "401")), 1);
    EXPECT_EQ(moved(requests_key("/metrics", "200")), 1); // the first scrape, counted as it was written
    EXPECT_EQ(moved(sample_key("zorvel_auth_failures_total", {})), 1);
    EXPECT_GE(moved(sample_key("zorvel_db_errors_total", {{"class", "sqlite"}})), 1);
    EXPECT_GE(after.at(sample_key("zorvel_db_pool_opened_total", {})), 1);
    EXPECT_EQ(after.at(sample_key("zorvel_db_pool_connections", {{"state", "leased"}})), 0);
    EXPECT_GE(after.at(sample_key("zorvel_db_pool_connections", {{"state", "idle"}})), 1);
    // The requests above and the first scrape's answer, whose body this side read too.
    EXPECT_GE(moved(sample_key("zorvel_http_response_body_bytes_total", {})),
              static_cast<double>(body_bytes));

    // The histogram counts every answer once, and its buckets only grow.
    double requests = 0;
    for (const auto& [key, value] : after.samples)
        if (key.starts_with("zorvel_http_requests_total{")) requests += value;
    const auto count = after.at(sample_key("zorvel_http_request_duration_seconds_count", {}));
    EXPECT_EQ(count, requests);
    EXPECT_EQ(moved(sample_key("zorvel_http_request_duration_seconds_count", {})), 8);
    EXPECT_EQ(after.at(sample_key("zorvel_http_request_duration_seconds_bucket", {{"le", "+Inf"}})), count);
    double previous = 0;
    for (const auto bound : http::Metrics::kLatencyBounds) {
        const auto bucket =
            after.at(sample_key("zorvel_http_request_duration_seconds_bucket", {{"le", std::string(bound)}}));
        EXPECT_GE(bucket, previous) << bound;
        previous = bucket;
    }
    EXPECT_GT(after.at(sample_key("zorvel_http_request_duration_seconds_sum", {})), 0);

    // Only route patterns become labels, never what a client wrote in its target.
    for (const auto& [key, value] : after.samples)
        EXPECT_EQ(key.find("no/such"), std::string::npos) << key;
}

TEST_F(Monitoring, RequiresCredentials) {
    const auto a = get("/metrics", "");
    EXPECT_EQ(a.status, 401);
    // The refusal must not carry any metrics along with it.
    EXPECT_EQ(a.body.find("zorvel_"), std::string::npos);
}

// A completed handshake and a refused one (TLS 1.0) are counted apart. The refusal is counted before the
// debug line that reports it, which the test waits for.
TEST(MonitoringTls, HandshakesAndTheirFailuresAreCounted) {
    static const testing_tls::TestCertificates certificates;
    // The debug level is needed because the line that the test waits for is written only at that
    // level.
    RunningService service(default_settings() + "LogLevel=debug\n" + certificates.https_settings());
    // The scrapes do not use TLS, so they add no handshakes to the numbers being compared.
    const auto scrape = [&] {
        const auto a = service.client().send(request("GET", "/metrics", auth_header()));
        EXPECT_EQ(a.status, 200);
        return parse_with_prometheus(a.body);
    };
    const auto before = scrape();
    EXPECT_EQ(testing_tls::TlsClient(service.service().https_port())
                  .send(request("GET", "/ping", auth_header()))
                  .body,
              "pong");
    // With TLS 1.0 as both the lowest and the highest version, the client has nothing to offer
    // that the service accepts.
    EXPECT_THROW(testing_tls::TlsClient(service.service().https_port(), {TLS1_VERSION, TLS1_VERSION, "", ""}),
                 boost::system::system_error);
    // The client can see the refusal before the service has counted it, so scraping without this
    // wait could read the old number.
    ASSERT_TRUE(service.log().wait_for("TLS handshake failed"));
    const auto after = scrape();
    const auto moved = [&](const char* name) {
        return after.at(sample_key(name, {})) - before.at(sample_key(name, {}));
    };
    EXPECT_EQ(moved("zorvel_tls_handshakes_total"), 1);
    EXPECT_EQ(moved("zorvel_tls_handshake_failures_total"), 1);
}

// Label values and help texts with the characters the format escapes read back as written.
TEST(MetricsExposition, EscapesWhatTheFormatRequires) {
    // Holds a quote, a backslash, a line feed and a letter of two UTF-8 bytes, which must pass
    // unescaped.
    const std::string awkward = "a\"b\\c\nd \xC3\xB6";
    std::string text;
    http::Exposition out(text);
    out.family("zorvel_test_total", "Help with a \\ and a\nline feed.", "counter");
    out.sample("zorvel_test_total", {{"value", awkward}}, std::uint64_t{3});
    const auto parsed = parse_with_prometheus(text);
    // Stops the test unless there is exactly one sample, since begin() is dereferenced below.
    ASSERT_EQ(parsed.samples.size(), 1u) << text;
    EXPECT_EQ(parsed.families.at("zorvel_test").second, R"("Help with a \\ and a\nline feed.")");
    EXPECT_EQ(parsed.samples.begin()->second, 3);
    EXPECT_NE(parsed.samples.begin()->first.find(R"("a\"b\\c\nd \u00f6")"), std::string::npos)
        << parsed.samples.begin()->first;
}

} // namespace
