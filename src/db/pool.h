// Connection reuse: a pool of open connections, keyed by everything that opens one (db::Params).
//
// Connections of the same settings that differ only in their intent (db::Intent: read-only work, such as
// lists, and work that writes) are pooled side by side: each lease gets one of its own intent, and a lease
// of one intent never closes those of the other.
//
// A request leases a connection and hands it back when the lease ends. The pool serves the key it was
// last asked for: a lease for another key (the settings changed) closes the idle connections of the old
// one at once, and its leased ones when they come back, so a changed setting is used from the next lease
// on. It holds at most max_connections (idle, leased and being opened together), for SQLite at most
// max_local_connections; a connection idle for longer than idle_timeout, or open for longer than
// max_lifetime, is closed (a thread of the pool's own closes them while no request comes). A
// connection whose link was lost (Connection::link_lost) is closed when its lease ends. Two leases never hold
// the same connection.
//
// For a database that is a file (SQLite) every lease looks at the file at the path (storage_state): when
// another file is there, or none, or the file changed while none of the pool's leases was writing to it
// (a copy written over it), every connection opened before is closed instead of handed out, and the next
// lease opens the file now there. A delete thus never reaches a file that is no longer the database, and
// no list reads pages SQLite kept from the file as it was.
//
// Per connection the pool keeps its statements, prepared once for each text and reset between uses, and
// the facts its user keeps about the connection (notes, of the user's own type), which live as long as it
// does.
//
// The states of a pooled connection (docs/architecture.md, section 4, says what each means):
//
//  opened ──► leased ──(lease ends; kept)──► idle ──(2 s unused; reaper)──► shrunk
//               ▲                              │                              │
//               └────── acquire (reuse) ───────┴──────────────────────────────┘
//  leased ─────────(lease ends; not kept)────────────────────────────────► closed
//  idle, shrunk ───(expired, other key, older file generation,
//                   close_all, room needed for a new one)─────────────────► closed
#pragma once

#include "db/connection.h"
#include "db/open.h"
#include "timing/clock.h"

#include <algorithm>
#include <any>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace db {

struct PoolOptions {
    std::size_t max_connections = 32;
    // The most connections to an in-process database (SQLite) open at once. Its statements run on the
    // process's own cores, which more connections would only share: each would run slower, hold its own
    // cache and answer later. Twice the cores, at least 4.
    std::size_t max_local_connections = std::max(4u, 2 * std::thread::hardware_concurrency());
    std::chrono::steady_clock::duration idle_timeout = std::chrono::seconds(60);
    std::chrono::steady_clock::duration max_lifetime = std::chrono::minutes(5);
    // How long a lease waits for room when every connection is leased.
    std::chrono::steady_clock::duration wait_timeout = std::chrono::seconds(10);
    // Opens a connection; db::open unless a test puts its own.
    std::function<std::unique_ptr<Connection>(const Params&)> open;
    // What the idle and life times, and the wait for room, are measured on; never null.
    std::shared_ptr<timing::Clock> clock = timing::steady_clock();
};

// Whether a lease may take an idle connection, or must have one opened for it; or takes an idle one or
// none at all (never opening, closing or waiting for a connection, so it is quick whatever the database).
enum class Reuse { pooled, fresh, idle_only };

class Pool;
struct PooledConnection;

// One connection, held by one user until the lease ends; then it goes back to its pool (or is closed,
// when it broke or its pool no longer wants it). Move-only.
class Lease {
public:
    Lease() noexcept;
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    ~Lease();

    explicit operator bool() const { return entry_ != nullptr; }
    Connection& connection() const;
    Dialect dialect() const { return connection().dialect(); }

    // The connection's statement of `sql`, prepared the first time it is asked for and reset (no run,
    // no bindings) every time it is handed out. Valid while the lease lasts. Throws db::Error when the
    // statement cannot be prepared.
    Statement& statement(std::string_view sql);
    // Drops the statement of `sql`, if the connection keeps one.
    void forget_statement(std::string_view sql);

    // The facts the lease's user keeps about this connection (what it asked the database once), of its
    // own type, made empty on first use; they live as long as the connection. A user of another type
    // starts afresh.
    template <typename Notes> Notes& notes() {
        auto& slot = notes_slot();
        if (auto* kept = std::any_cast<Notes>(&slot)) return *kept;
        return slot.emplace<Notes>();
    }

    // Limits how long the connection's statements may run during this lease; see Connection::limit_time.
    // The limit is lifted when the lease ends.
    bool limit_time(timing::Deadline deadline);

    // Whether the connection was used before this lease (taken from the idle ones).
    bool reused() const;
    // The connection lost its link (Connection::link_lost): it is closed when the lease ends.
    bool broken() const;
    // Said before the lease writes to the database: the changes the write makes to the database file are
    // the pool's own, not another file's.
    void will_write();
    // The turn of a transaction on an in-process database (see Transaction); none for a server's.
    std::unique_lock<std::timed_mutex> writer_turn();

private:
    friend class Pool;
    Lease(std::shared_ptr<Pool> pool, std::unique_ptr<PooledConnection> entry);
    void release() noexcept;
    std::any& notes_slot();

    std::shared_ptr<Pool> pool_; // a lease keeps its pool alive
    std::unique_ptr<PooledConnection> entry_;
};

// One transaction on a lease's connection: begun by the constructor (as a writer, db/dialect.h), ended by
// commit(), else rolled back when it goes, so that a failure on any path leaves nothing half-written.
// On SQLite, whose file takes one writer at a time, the transactions of one pool take turns in the process
// (waiting at most as long as a busy file would be waited for), so that none waits on the file's lock.
class Transaction {
public:
    explicit Transaction(Lease& lease);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Lease& lease_;
    std::unique_lock<std::timed_mutex> turn_;
    bool open_ = true;
};

// Made with std::make_shared: leases keep the pool alive.
class Pool : public std::enable_shared_from_this<Pool> {
public:
    explicit Pool(PoolOptions options = {});
    // Closes every idle connection; leases still held must end before the pool does.
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // A connection for `params`: an idle one of that key unless `reuse` asks for a fresh one, else newly
    // opened. Throws db::Error when it cannot be opened, or when no room frees up within wait_timeout.
    // With Reuse::idle_only: an idle connection of the key served now, or an empty lease.
    // `wait`, when given, bounds the wait for room instead of wait_timeout.
    Lease acquire(const Params& params, Reuse reuse = Reuse::pooled,
                  std::optional<std::chrono::steady_clock::duration> wait = std::nullopt);

    // Closes every idle connection now, and each leased one when it comes back.
    void close_all();

    // Connections open (idle, leased or being opened), and idle ones.
    std::size_t open_count() const;
    std::size_t idle_count() const;

    // What the pool holds now and what it did since it was made, for the service's metrics.
    struct Counts {
        std::size_t open = 0; // idle, leased or being opened
        std::size_t idle = 0;
        std::uint64_t opened = 0;        // connections opened (logins to the database)
        std::uint64_t open_failures = 0; // opens that failed
        std::uint64_t waits = 0;         // leases that waited for room
        std::uint64_t wait_timeouts = 0; // of those, the ones that found none in time
    };
    Counts counts() const;

private:
    friend class Lease;
    using Entries = std::vector<std::unique_ptr<PooledConnection>>;

    void give_back(std::unique_ptr<PooledConnection> entry) noexcept;
    bool expired(const PooledConnection& entry, std::chrono::steady_clock::time_point now) const;
    // Both with the lock held. move_idle moves the idle entries that `taken_if` selects into `out`, still
    // counted as open (the caller puts them back or closes them); take_idle moves those `doomed_if`
    // selects into `doomed` to be closed, and no longer counts them.
    template <typename Predicate> std::size_t move_idle(Entries& out, Predicate taken_if);
    template <typename Predicate> void take_idle(Entries& doomed, Predicate doomed_if);
    // With the lock held: takes in the database file's state now; a change not of the pool's own
    // writing begins a new file generation, which retires every connection of an older one.
    void note_file(const std::optional<StorageState>& now);
    void reap();

    const PoolOptions options_;
    mutable std::mutex mutex_;
    // Held by a transaction on an in-process database (SQLite) for its length: its writers take turns
    // here, woken as soon as the one before commits, rather than polling the file's lock.
    std::timed_mutex writer_;
    std::condition_variable room_;   // a connection was closed or came back
    std::condition_variable wakeup_; // the reaper's: stop
    Entries idle_;                   // most recently used last
    std::size_t open_ = 0;
    std::optional<Params> current_; // the key served now
    std::uint64_t generation_ = 0;  // raised by close_all: older connections close when they come back
    std::optional<StorageState> file_state_; // the database file as last seen (SQLite)
    std::uint64_t file_generation_ = 0;      // raised when another file (or content) is at the path
    int writers_ = 0;                        // leases that may be writing to the database
    bool stopping_ = false;
    std::uint64_t opened_ = 0;
    std::uint64_t open_failures_ = 0;
    std::uint64_t waits_ = 0;
    std::uint64_t wait_timeouts_ = 0;
    std::thread reaper_;
};

} // namespace db
