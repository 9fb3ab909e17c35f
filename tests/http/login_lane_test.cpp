// Logins that need the slow password hash, checked in a lane of their own: the lane's bound, the step's
// deferral to it, and over HTTP on loopback, a flood of wrong passwords from many addresses beside a
// client whose login is known, refusals that take as long whatever the user name, and a password that
// differs from the right one only by a trailing NUL.
#include "auth/crypto.h"
#include "auth/step.h"
#include "http/login_lane.h"
#include "support/manual_clock.h"
#include "support/resource_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <random>
#include <thread>

namespace {

using namespace testing_resources;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::ManualClock;

// A stored hash of `password` with `iterations` (fewer than new hashes get, so that the tests run quickly;
// the service reads any count from auth::kMinIterations up).
std::string stored_hash(std::string_view password, unsigned iterations = auth::kMinIterations) {
    const std::string salt = auth::random_bytes(auth::kSaltBytes);
    return "pbkdf2-sha256$" + std::to_string(iterations) + "$" + testing_http::base64(salt) + "$" +
           testing_http::base64(auth::pbkdf2_sha256(password, salt, iterations, auth::kHashBytes));
}

constexpr const char* kHashedPassword = "Hashed-Secret-77";

// A gate the lane's jobs wait at, so that the test decides when they finish.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int arrived = 0;
    void pass() {
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    bool wait_arrivals(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return arrived >= count; });
    }
    void release() {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(LoginLane, TakesOneJobAtATimeAndTurnsAwayWhatExceedsItsQueue) {
    http::LoginLane lane(2);
    Gate gate;
    std::mutex order_mutex;
    std::vector<int> order;
    const auto job = [&](int n) {
        return [&, n] {
            gate.pass();
            const std::lock_guard lock(order_mutex);
            order.push_back(n);
        };
    };
    ASSERT_TRUE(lane.submit(job(1)));
    ASSERT_TRUE(gate.wait_arrivals(1)); // running, so no longer waiting
    EXPECT_TRUE(lane.submit(job(2)));
    EXPECT_TRUE(lane.submit(job(3)));
    EXPECT_EQ(lane.load(), 3u);
    EXPECT_FALSE(lane.submit(job(4))) << "two wait already";
    gate.release();
    ASSERT_TRUE(gate.wait_arrivals(3));
    lane.stop();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3})) << "one thread, in order";
    EXPECT_FALSE(lane.submit(job(5))) << "a stopped lane takes nothing";
}

TEST(LoginLane, AStopDropsTheWaitingJobsWithoutRunningThem) {
    http::LoginLane lane(4);
    Gate gate;
    const auto held = std::make_shared<int>(0);
    std::atomic<int> ran{0};
    ASSERT_TRUE(lane.submit([&] {
        gate.pass();
        ++ran;
    }));
    ASSERT_TRUE(gate.wait_arrivals(1));
    ASSERT_TRUE(lane.submit([&, held] { ++ran; }));
    EXPECT_EQ(held.use_count(), 2);
    lane.close();
    EXPECT_EQ(held.use_count(), 1) << "the dropped job is destroyed";
    EXPECT_FALSE(lane.submit([&] { ++ran; }));
    gate.release();
    lane.stop();
    EXPECT_EQ(ran.load(), 1) << "only the job that was running";
}

// The step in a server with a login lane: what only the slow hash settles is left with the request, and
// the step takes the verdict when the request comes back. A refused login and any login from a slowed
// address cost the hash too, while some identity has one.
TEST(LoginLane, TheStepLeavesSlowLoginsWithTheRequestAndTakesTheirVerdict) {
    auth::Credentials credentials;
    credentials.user = kUser;
    credentials.password = kPassword;
    std::string why;
    credentials.clients.push_back(
        {"hashed", "", auth::parse_password_hash(stored_hash(kHashedPassword), why), {}});
    std::vector<std::string> problems;
    credentials.clients.back().rights = auth::parse_rights("GET *", problems);
    const auto clock = std::make_shared<ManualClock>();
    const auto throttle =
        std::make_shared<auth::LoginThrottle>(auth::LoginThrottle::Limits{.failures_per_minute = 1}, clock);
    const auto step = auth::basic_auth_step(std::make_shared<const auth::AcceptedCredentials>(credentials),
                                            nullptr, {nullptr, nullptr, throttle});
    struct Case {
        std::string from, user, password;
        bool deferred; // left for the lane
        int status;    // in the end (200: passed on)
    };
    // 10.0.0.9 is slowed: two refusals within the minute.
    throttle->failed(boost::asio::ip::make_address("10.0.0.9"));
    throttle->failed(boost::asio::ip::make_address("10.0.0.9"));
    const std::vector<Case> cases = {
        {"10.0.0.1", kUser, kPassword, false, 200},
        // Each refusal from an address of its own, so that none of them is slowed.
        {"10.0.0.2", kUser, "wrong", true, 401},
        {"10.0.0.3", "nobody", kPassword, true, 401},
        {"10.0.0.4", "hashed", "wrong", true, 401},
        {"10.0.0.5", "hashed", std::string(kHashedPassword) + '\0', true, 401},
        {"10.0.0.1", "hashed", kHashedPassword, true, 200},
        {"10.0.0.1", "hashed", kHashedPassword, false, 200}, // remembered now
        {"10.0.0.9", kUser, kPassword, true, 200},
        {"10.0.0.9", "hashed", kHashedPassword, true, 200},
        {"10.0.0.9", kUser, "wrong", true, 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " " + c.user + ":" + c.password);
        boost::beast::http::fields headers;
        headers.set("Authorization", testing_http::basic(c.user, c.password));
        http::Request request("GET", "/ping", std::move(headers), {});
        request.set_peer({boost::asio::ip::make_address(c.from), c.from});
        bool passed = false;
        http::Response first;
        http::Handling first_handling;
        first_handling.on_io_thread = true;
        first_handling.login_lane = true;
        step(request, first, first_handling, [&] { passed = true; });
        EXPECT_EQ(request.login_deferred(), c.deferred);
        int status = passed ? 200 : first.status;
        if (request.login_deferred()) {
            EXPECT_FALSE(passed);
            EXPECT_EQ(first_handling.declined, http::Decline::not_now);
            request.settle_login();
            http::Response again;
            http::Handling again_handling;
            again_handling.on_io_thread = true;
            again_handling.login_lane = true;
            step(request, again, again_handling, [&] { passed = true; });
            EXPECT_FALSE(request.login_deferred()) << "the verdict is taken, not asked for again";
            status = passed ? 200 : again.status;
        }
        EXPECT_EQ(status, c.status);
    }
}

// The service with ApiUser's clear password, a client with a hashed one, and no slowing of guessers (the
// tests below guess on purpose).
std::string lane_settings() {
    return sqlite_settings() +
           "FailedLoginsPerMinute=0\n[Client hashed]\nPasswordHash=" + stored_hash(kHashedPassword) +
           "\nAllow=GET *\n";
}

constexpr const char* kTables = R"(
CREATE TABLE "CategEQP" ("IdCatEQP" int NOT NULL PRIMARY KEY, "GrupoEQP" varchar(40));
INSERT INTO "CategEQP" VALUES (1, 'IMPRESSORA'), (2, 'NOTEBOOK'), (3, 'SERVIDOR'), (4, 'MONITOR');
)";

struct LaneService {
    RunningService service{lane_settings()};
    LaneService() { testing_files::make_database(service.dir().path() / "fixture.db", kTables); }
    Answer send(Client& client, const std::string& target, std::string_view user, std::string_view password) {
        return client.send(request("GET", target, auth_header(user, password)));
    }
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

double millis_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Wrong passwords against the hashed identity, each different, from 300 loopback addresses at once, while a
// client whose login was verified lists: its requests keep their slots and are never refused, and what
// the lane cannot take is answered 503 with Retry-After at once, counted and logged.
TEST(LoginLaneOverHttp, AFloodOfWrongPasswordsLeavesVerifiedClientsServed) {
    LaneService s;
    auto verified = s.service.client();
    ASSERT_EQ(s.send(verified, "/ping", "hashed", kHashedPassword).status, 200); // verified and remembered
    const auto list = [&](int count, std::vector<double>& took, std::vector<int>& statuses) {
        for (int i = 0; i < count; ++i) {
            const auto start = Clock::now();
            statuses.push_back(s.send(verified, "/categeqp", "hashed", kHashedPassword).status);
            took.push_back(millis_since(start));
        }
    };
    std::vector<double> quiet, flooded;
    std::vector<int> quiet_statuses, flooded_statuses;
    list(200, quiet, quiet_statuses);

    std::atomic<bool> stop{false};
    std::atomic<int> turned_away{0}, refused{0}, other{0};
    std::mutex seen_mutex;
    std::condition_variable seen;
    std::string retry_after;
    std::vector<std::thread> flood;
    constexpr int threads = 40, addresses_each = 8; // 320 addresses, more at once than the 32 slots
    const auto flood_until = Clock::now() + 30s;
    for (int t = 0; t < threads; ++t) {
        flood.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (int n = 0; !stop && Clock::now() < flood_until && n < 5000; ++n) {
                const int a = t * addresses_each + n % addresses_each;
                const std::string from =
                    "127.0." + std::to_string(1 + a / 200) + "." + std::to_string(1 + a % 200);
                try {
                    Client client(s.service.port(), "127.0.0.1", from);
                    const auto answer =
                        s.send(client, "/ping", "hashed", "guess-" + std::to_string(random()));
                    if (answer.status == 503) {
                        const std::lock_guard lock(seen_mutex);
                        retry_after = answer.header("Retry-After");
                        ++turned_away;
                        seen.notify_all();
                    } else {
                        ++(answer.status == 401 ? refused : other);
                    }
                } catch (const std::exception&) {
                    ++other;
                }
            }
        });
    }
    {
        std::unique_lock lock(seen_mutex);
        ASSERT_TRUE(seen.wait_for(lock, 20s, [&] { return turned_away > 0; })) << "the lane's queue filled";
    }
    list(300, flooded, flooded_statuses);
    stop = true;
    for (auto& thread : flood)
        thread.join();

    EXPECT_EQ(std::count(quiet_statuses.begin(), quiet_statuses.end(), 200), 200);
    EXPECT_EQ(std::count(flooded_statuses.begin(), flooded_statuses.end(), 200), 300)
        << "a verified client is never refused by the flood";
    const double quiet_p99 = percentile(quiet, 0.99), flooded_p99 = percentile(flooded, 0.99);
    std::printf("verified client: p50 %.2f ms, p99 %.2f ms quiet; p50 %.2f ms, p99 %.2f ms under the flood "
                "(%d refused with 401, %d turned away with 503)\n",
                percentile(quiet, 0.5), quiet_p99, percentile(flooded, 0.5), flooded_p99, refused.load(),
                turned_away.load());
    // Loose: the flood shares the machine's cores with the client, but the client never waits for a hash.
    EXPECT_LT(flooded_p99, std::max(20 * quiet_p99, 250.0));
    EXPECT_EQ(other.load(), 0);
    EXPECT_GT(refused.load(), 0) << "the lane does check some";
    EXPECT_EQ(retry_after, "1");
    const auto metrics = s.service.client().send(request("GET", "/metrics", auth_header()));
    EXPECT_NE(metrics.body.find("zorvel_auth_logins_turned_away_total " + std::to_string(turned_away.load())),
              std::string::npos);
    EXPECT_TRUE(s.service.log().wait_for("login(s) answered 503")) << s.service.log().text();
}

// A refused login takes as long whatever the user name and however its password is kept: ApiUser's clear
// one, the hashed client's, a user who does not exist. Loose: each kind's median within a factor of the
// others', and none faster than half the hash itself.
TEST(LoginLaneOverHttp, RefusalsTakeAsLongWhateverTheName) {
    LaneService s;
    std::string why;
    const auto reference = auth::parse_password_hash(stored_hash(kHashedPassword), why);
    ASSERT_TRUE(reference);
    auto client = s.service.client();
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {kUser, "wrong"}, {"hashed", "wrong"}, {"nobody", "wrong"}};
    std::vector<std::vector<double>> took(kinds.size());
    // One hash is timed in every round, beside the refusals, so that a machine whose load changes while
    // the test runs weighs both the same.
    std::vector<double> hashes;
    for (int round = 0; round < 9; ++round) {
        const auto hash_start = Clock::now();
        (void)auth::verify_password("wrong", *reference);
        hashes.push_back(millis_since(hash_start));
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const auto start = Clock::now();
            EXPECT_EQ(s.send(client, "/ping", kinds[k].first, kinds[k].second + std::to_string(round)).status,
                      401);
            took[k].push_back(millis_since(start));
        }
    }
    const double one_hash = percentile(hashes, 0.5);
    std::vector<double> medians;
    for (const auto& samples : took)
        medians.push_back(percentile(samples, 0.5));
    std::printf("one hash %.1f ms; refusal medians: clear %.1f, hashed %.1f, unknown %.1f ms\n", one_hash,
                medians[0], medians[1], medians[2]);
    const auto [low, high] = std::minmax_element(medians.begin(), medians.end());
    EXPECT_GE(*low, one_hash / 2);
    EXPECT_LE(*high, *low * 2.5);

    // A right login is not slowed by any of that.
    EXPECT_EQ(s.send(client, "/ping", kUser, kPassword).status, 200);
}

// Passwords are compared as the bytes received: the right one with a NUL after it is wrong.
TEST(LoginLaneOverHttp, ATrailingNulIsAnotherPassword) {
    LaneService s;
    auto client = s.service.client();
    EXPECT_EQ(s.send(client, "/ping", "hashed", std::string(kHashedPassword) + '\0').status, 401);
    EXPECT_EQ(s.send(client, "/ping", "hashed", std::string(kHashedPassword) + '\0' + "x").status, 401);
    EXPECT_EQ(s.send(client, "/ping", "hashed", kHashedPassword).status, 200);
    EXPECT_EQ(s.send(client, "/ping", "hashed", std::string(kHashedPassword) + '\0').status, 401)
        << "nor once the right one is remembered";
    EXPECT_EQ(s.send(client, "/ping", kUser, std::string(kPassword) + '\0').status, 401);
}

} // namespace
