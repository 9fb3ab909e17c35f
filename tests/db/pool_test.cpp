// The connection pool's own rules, over connections that record what happens to them: reuse of one key,
// the drain of an old key, discarding a broken connection, the idle and life times, the bound, and that
// two leases never hold one connection.
#include "db/pool.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testing_support::ManualClock;

// What the pool did with the connections it opened.
struct Ledger {
    std::atomic<int> opened{0};
    std::atomic<int> closed{0};
    std::atomic<int> released{0}; // memory released by idle connections
    std::atomic<int> limited{0};  // time limits set, and lifted
    std::atomic<int> unlimited{0};
    std::atomic<bool> shared{false}; // two users were ever inside one connection at once
};

class RecordingConnection final : public db::Connection {
public:
    RecordingConnection(Ledger& ledger, int number) : ledger_(ledger), number_(number) {}
    ~RecordingConnection() override { close(); }
    db::Dialect dialect() const override { return db::Dialect::sql_server; }
    std::unique_ptr<db::Statement> prepare(std::string_view) override { throw db::Error("not used"); }
    bool is_open() const override { return open_; }
    bool link_lost() const override { return link_lost_; }
    void close() override {
        if (open_) ++ledger_.closed;
        open_ = false;
    }
    void release_memory() override { ++ledger_.released; }
    bool limit_time(std::optional<timing::Deadline> deadline) override {
        ++(deadline ? ledger_.limited : ledger_.unlimited);
        return true;
    }
    int number() const { return number_; }
    // What a backend does when it raises a failure of the link_lost kind.
    void lose_link() { link_lost_ = true; }

    // Held by one user for a moment; a second one inside at the same time is recorded.
    void use() {
        if (users_.fetch_add(1) != 0) ledger_.shared = true;
        std::this_thread::yield();
        users_.fetch_sub(1);
    }

private:
    Ledger& ledger_;
    int number_;
    bool open_ = true;
    bool link_lost_ = false;
    std::atomic<int> users_{0};
};

std::shared_ptr<db::Pool> make_pool(Ledger& ledger, db::PoolOptions options = {}) {
    options.open = [&ledger](const db::Params&) {
        return std::make_unique<RecordingConnection>(ledger, ++ledger.opened);
    };
    return std::make_shared<db::Pool>(std::move(options));
}

// Options with one time or bound changed from the defaults.
template <typename Field, typename Value> db::PoolOptions with(Field db::PoolOptions::*field, Value value) {
    db::PoolOptions options;
    options.*field = value;
    return options;
}

db::Params params(std::string password = "one") {
    db::Params p;
    p.server = "erp-db";
    p.database = "VALDORIM";
    p.user = "zorvel";
    p.password = std::move(password);
    return p;
}

int number(const db::Lease& lease) {
    return dynamic_cast<RecordingConnection&>(lease.connection()).number();
}

// Moves the time on by `step` and returns once the pool's own thread has done what fell due (closed or
// shrunk idle connections) and waits for its next time. It is waited for first as well: a thread not yet
// waiting would count its time from after the step, and miss it.
void pass(ManualClock& clock, ManualClock::duration step) {
    ASSERT_TRUE(clock.wait_for_waiters(1));
    clock.advance(step);
    ASSERT_TRUE(clock.wait_for_waiters(1));
}

// Every connection is leased: a lease of `key` waits the whole `wait` for room, then fails.
void expect_no_room(db::Pool& pool, ManualClock& clock, const db::Params& key, ManualClock::duration wait) {
    std::jthread timer([&] {
        EXPECT_TRUE(clock.wait_for_waiters(2)); // the pool's own thread and the lease
        clock.advance(wait);
    });
    EXPECT_THROW(pool.acquire(key), db::Error);
}

TEST(ConnectionPool, ReusesTheConnectionOfTheSameKey) {
    Ledger ledger;
    auto pool = make_pool(ledger);
    int first = 0;
    {
        auto lease = pool->acquire(params());
        EXPECT_FALSE(lease.reused());
        first = number(lease);
    }
    for (int i = 0; i < 5; ++i) {
        auto lease = pool->acquire(params());
        EXPECT_TRUE(lease.reused());
        EXPECT_EQ(number(lease), first);
    }
    EXPECT_EQ(ledger.opened, 1);
    // A fresh lease opens a new connection even with one idle.
    auto fresh = pool->acquire(params(), db::Reuse::fresh);
    EXPECT_FALSE(fresh.reused());
    EXPECT_EQ(ledger.opened, 2);
}

TEST(ConnectionPool, AnotherKeyDrainsTheOldConnections) {
    Ledger ledger;
    auto pool = make_pool(ledger);
    auto held = pool->acquire(params("one"));
    { auto idle = pool->acquire(params("one")); }
    EXPECT_EQ(pool->idle_count(), 1u);
    // The password changed: the idle connection closes at once, the held one when it comes back.
    auto changed = pool->acquire(params("two"));
    EXPECT_EQ(ledger.opened, 3);
    EXPECT_EQ(ledger.closed, 1);
    held = db::Lease();
    EXPECT_EQ(ledger.closed, 2);
    changed = db::Lease();
    EXPECT_EQ(pool->idle_count(), 1u);
    EXPECT_EQ(number(pool->acquire(params("two"))), 3);
}

TEST(ConnectionPool, BrokenConnectionIsNeverHandedOutAgain) {
    Ledger ledger;
    auto pool = make_pool(ledger);
    {
        auto lease = pool->acquire(params());
        EXPECT_FALSE(lease.broken()); // no lost link: the connection stays
    }
    EXPECT_EQ(pool->idle_count(), 1u);
    for (int i = 0; i < 2; ++i) { // the idle one, then a new one
        auto lease = pool->acquire(params());
        dynamic_cast<RecordingConnection&>(lease.connection()).lose_link();
        EXPECT_TRUE(lease.broken());
    }
    EXPECT_EQ(pool->idle_count(), 0u);
    EXPECT_EQ(pool->open_count(), 0u);
    EXPECT_EQ(ledger.closed, 2);
    EXPECT_FALSE(pool->acquire(params()).reused());
}

TEST(ConnectionPool, IdleAndOldConnectionsAreClosed) {
    {
        Ledger ledger;
        auto clock = std::make_shared<ManualClock>();
        auto options = with(&db::PoolOptions::idle_timeout, 50ms);
        options.clock = clock;
        auto pool = make_pool(ledger, std::move(options));
        { auto lease = pool->acquire(params()); }
        pass(*clock, 49ms);
        EXPECT_EQ(ledger.closed, 0);
        // Nothing else happens: the pool's thread closes it, within a quarter of the idle time.
        pass(*clock, ManualClock::duration(50ms) / 4);
        EXPECT_EQ(ledger.closed, 1);
        EXPECT_EQ(pool->open_count(), 0u);
    }
    {
        Ledger ledger;
        auto clock = std::make_shared<ManualClock>();
        auto options = with(&db::PoolOptions::max_lifetime, 100ms);
        options.clock = clock;
        auto pool = make_pool(ledger, std::move(options));
        auto lease = pool->acquire(params());
        clock->advance(150ms);
        lease = db::Lease(); // past its life while leased: closed when it comes back
        EXPECT_EQ(ledger.closed, 1);
        EXPECT_FALSE(pool->acquire(params()).reused());
    }
}

// A connection idle for a couple of seconds frees its caches once, stays open, and is handed out again.
TEST(ConnectionPool, IdleConnectionsReleaseTheirMemoryAndStayOpen) {
    Ledger ledger;
    auto clock = std::make_shared<ManualClock>();
    auto pool = make_pool(ledger, with(&db::PoolOptions::clock, clock));
    int first = 0, second = 0;
    {
        auto a = pool->acquire(params());
        auto b = pool->acquire(params());
        first = number(a);
        second = number(b);
    }
    pass(*clock, 1s);
    EXPECT_EQ(ledger.released, 0);
    pass(*clock, 1s);
    EXPECT_EQ(ledger.released, 2);
    // Back in the idle list (they leave it while they free their memory), and not freed a second time.
    EXPECT_EQ(pool->idle_count(), 2u);
    pass(*clock, 2s);
    EXPECT_EQ(ledger.released, 2);
    auto a = pool->acquire(params());
    auto b = pool->acquire(params());
    EXPECT_TRUE(a.reused());
    EXPECT_TRUE(b.reused());
    EXPECT_EQ(std::set({number(a), number(b)}), std::set({first, second}));
    EXPECT_EQ(ledger.opened, 2);
    EXPECT_EQ(ledger.closed, 0);
    pass(*clock, 3s);
    EXPECT_EQ(ledger.released, 2); // leased ones are left alone
}

// An idle-only lease takes an idle connection of the key or nothing: it never opens, closes or waits.
TEST(ConnectionPool, IdleOnlyLeaseTakesAnIdleConnectionOrNone) {
    Ledger ledger;
    auto pool = make_pool(ledger, with(&db::PoolOptions::max_connections, std::size_t{1}));
    EXPECT_FALSE(pool->acquire(params(), db::Reuse::idle_only));
    EXPECT_EQ(ledger.opened, 0);
    int first = 0;
    {
        auto lease = pool->acquire(params());
        first = number(lease);
        // Every connection is leased: none, at once, where an ordinary lease would wait.
        EXPECT_FALSE(pool->acquire(params(), db::Reuse::idle_only));
    }
    {
        auto lease = pool->acquire(params(), db::Reuse::idle_only);
        ASSERT_TRUE(lease);
        EXPECT_TRUE(lease.reused());
        EXPECT_EQ(number(lease), first);
    }
    // Another key: none, and the idle connection of the old key is left for an ordinary lease to close.
    EXPECT_FALSE(pool->acquire(params("two"), db::Reuse::idle_only));
    EXPECT_EQ(pool->idle_count(), 1u);
    EXPECT_EQ(ledger.closed, 0);
    EXPECT_EQ(ledger.opened, 1);
}

TEST(ConnectionPool, TimeLimitOfALeaseIsLiftedWhenItEnds) {
    Ledger ledger;
    auto pool = make_pool(ledger);
    {
        auto lease = pool->acquire(params());
        EXPECT_TRUE(lease.limit_time({std::chrono::steady_clock::now() + 1ms, timing::steady_clock().get()}));
        EXPECT_EQ(ledger.limited, 1);
        EXPECT_EQ(ledger.unlimited, 0);
    }
    EXPECT_EQ(ledger.unlimited, 1);
    // A lease without a limit lifts none.
    { auto lease = pool->acquire(params()); }
    EXPECT_EQ(ledger.unlimited, 1);
}

TEST(ConnectionPool, IsBoundedAndWaitsForRoom) {
    Ledger ledger;
    auto clock = std::make_shared<ManualClock>();
    auto options = with(&db::PoolOptions::max_connections, std::size_t{2});
    options.wait_timeout = 100ms;
    options.clock = clock;
    auto pool = make_pool(ledger, std::move(options));
    auto a = pool->acquire(params());
    auto b = pool->acquire(params());
    expect_no_room(*pool, *clock, params(), 100ms);
    EXPECT_EQ(ledger.opened, 2);
    // A lease may bound its own wait for room, shorter than the pool's.
    {
        std::jthread timer([&] {
            EXPECT_TRUE(clock->wait_for_waiters(2));
            clock->advance(20ms);
        });
        EXPECT_THROW(pool->acquire(params(), db::Reuse::pooled, 20ms), db::Error);
    }
    auto counts = pool->counts();
    EXPECT_EQ(counts.open, 2u);
    EXPECT_EQ(counts.idle, 0u);
    EXPECT_EQ(counts.opened, 2u);
    EXPECT_EQ(counts.waits, 2u);
    EXPECT_EQ(counts.wait_timeouts, 2u);
    // Room made while a lease waits lets it through: the time stands still, so nothing else ends the wait.
    {
        std::jthread returner([&] {
            EXPECT_TRUE(clock->wait_for_waiters(2)); // the pool's own thread and the lease
            a = db::Lease();
        });
        EXPECT_TRUE(pool->acquire(params()));
    }
    counts = pool->counts();
    EXPECT_EQ(counts.waits, 3u);
    EXPECT_EQ(counts.wait_timeouts, 2u);
    EXPECT_EQ(counts.opened, 2u); // the returned connection was handed on
}

// SQLite runs on the process's own cores: its connections have their own, lower bound.
TEST(ConnectionPool, LocalDatabaseConnectionsHaveTheirOwnBound) {
    Ledger ledger;
    auto clock = std::make_shared<ManualClock>();
    auto options = with(&db::PoolOptions::max_local_connections, std::size_t{2});
    options.wait_timeout = 100ms;
    options.clock = clock;
    auto pool = make_pool(ledger, std::move(options));
    auto local = params();
    local.dialect = db::Dialect::sqlite;
    std::vector<db::Lease> held;
    held.push_back(pool->acquire(local));
    held.push_back(pool->acquire(local));
    expect_no_room(*pool, *clock, local, 100ms);
    held.clear();
    // SQL Server connections keep the general bound.
    for (int i = 0; i < 5; ++i)
        held.push_back(pool->acquire(params()));
    EXPECT_EQ(ledger.opened, 7);
}

TEST(ConnectionPool, CloseAllClosesIdleNowAndLeasedOnReturn) {
    Ledger ledger;
    auto pool = make_pool(ledger);
    auto held = pool->acquire(params());
    { auto idle = pool->acquire(params()); }
    pool->close_all();
    EXPECT_EQ(ledger.closed, 1);
    held = db::Lease();
    EXPECT_EQ(ledger.closed, 2);
    EXPECT_EQ(pool->open_count(), 0u);
}

TEST(ConnectionPool, ConcurrentLeasesNeverShareAConnection) {
    Ledger ledger;
    auto pool = make_pool(ledger, with(&db::PoolOptions::max_connections, std::size_t{4}));
    {
        std::vector<std::jthread> users;
        for (int t = 0; t < 8; ++t)
            users.emplace_back([&] {
                for (int i = 0; i < 500; ++i) {
                    auto lease = pool->acquire(params());
                    dynamic_cast<RecordingConnection&>(lease.connection()).use();
                }
            });
    }
    EXPECT_FALSE(ledger.shared);
    EXPECT_LE(ledger.opened, 4);
}

// Read-only and read-write work of the same settings are pooled side by side: each lease gets a connection
// of its own intent, and neither closes the other's; other settings still drain both.
TEST(ConnectionPool, ConnectionsOfEachIntentArePooledSideBySide) {
    Ledger ledger;
    auto pool = make_pool(ledger);
    auto reading = params();
    reading.intent = db::Intent::read_only;
    int reader = 0, writer = 0;
    { reader = number(pool->acquire(reading)); }
    { writer = number(pool->acquire(params())); }
    EXPECT_NE(reader, writer);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(number(pool->acquire(params())), writer);
        EXPECT_EQ(number(pool->acquire(reading)), reader);
        const auto quick = pool->acquire(reading, db::Reuse::idle_only);
        ASSERT_TRUE(quick);
        EXPECT_EQ(number(quick), reader);
    }
    EXPECT_EQ(ledger.opened, 2);
    EXPECT_EQ(ledger.closed, 0);
    EXPECT_EQ(pool->idle_count(), 2u);
    // The idle-only lease of an intent with no idle connection of its own gets none.
    {
        auto held = pool->acquire(reading);
        EXPECT_FALSE(pool->acquire(reading, db::Reuse::idle_only));
    }
    { auto changed = pool->acquire(params("two")); }
    EXPECT_EQ(ledger.closed, 2);
}

} // namespace
