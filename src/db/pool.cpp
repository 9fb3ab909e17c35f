// The connection pool and its leases; see pool.h.
//
// Connections are closed outside the pool's lock: closing a SQL Server connection talks to the server.
// Whatever is to be closed is moved into a local list declared before the lock, so it is destroyed after
// the lock is released, on every path.
#include "db/pool.h"

#include "db/dialect.h"

#include "platform/memory.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

namespace db {

namespace {

// The most statements one connection keeps; the least recently used goes first.
constexpr std::size_t kMaxStatements = 32;

// The same settings, whatever the connections are for: the pool serves them, with connections of each
// intent side by side.
bool same_settings(Params a, const Params& b) {
    a.intent = b.intent;
    return a == b;
}

} // namespace

struct PooledConnection {
    Params key;
    std::uint64_t file_generation = 0; // the pool's file generation when it was opened
    bool writing = false;              // the lease may write to the database
    std::unique_ptr<Connection> connection;
    std::chrono::steady_clock::time_point opened;
    std::chrono::steady_clock::time_point last_used;
    std::uint64_t generation = 0;
    bool reused = false;
    bool shrunk = false; // its memory was released since it was last used
    bool time_limited = false;

    struct Cached {
        std::unique_ptr<Statement> statement;
        std::uint64_t last_use = 0;
    };
    std::map<std::string, Cached, std::less<>> statements;
    std::uint64_t uses = 0;
    std::any notes;

    PooledConnection() = default;
    PooledConnection(const PooledConnection&) = delete;
    PooledConnection& operator=(const PooledConnection&) = delete;
    // Statements go before their connection closes.
    ~PooledConnection() {
        statements.clear();
        close_connection(connection);
    }

    // Every statement back to its unrun state: no result pending, no read transaction held open.
    void reset_statements() noexcept {
        for (auto& [text, cached] : statements)
            cached.statement->reset();
    }
};

// ---- Lease ----

Lease::Lease(std::shared_ptr<Pool> pool, std::unique_ptr<PooledConnection> entry)
    : pool_(std::move(pool)), entry_(std::move(entry)) {}

Lease::Lease() noexcept = default;

Lease::Lease(Lease&& other) noexcept : pool_(std::move(other.pool_)), entry_(std::move(other.entry_)) {}

Lease& Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        pool_ = std::move(other.pool_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

Lease::~Lease() {
    release();
}

void Lease::release() noexcept {
    if (entry_ && pool_) pool_->give_back(std::move(entry_));
    entry_.reset();
    pool_.reset();
}

Connection& Lease::connection() const {
    if (!entry_) throw Error("no connection is leased");
    return *entry_->connection;
}

Statement& Lease::statement(std::string_view sql) {
    auto& entry = *entry_;
    const auto use = ++entry.uses;
    if (const auto found = entry.statements.find(sql); found != entry.statements.end()) {
        found->second.last_use = use;
        found->second.statement->reset();
        return *found->second.statement;
    }
    auto prepared = connection().prepare(sql);
    if (entry.statements.size() >= kMaxStatements) {
        const auto oldest = std::ranges::min_element(entry.statements, {},
                                                     [](const auto& item) { return item.second.last_use; });
        entry.statements.erase(oldest);
    }
    auto& cached = entry.statements[std::string(sql)];
    cached = {std::move(prepared), use};
    return *cached.statement;
}

void Lease::forget_statement(std::string_view sql) {
    if (!entry_) return;
    if (const auto found = entry_->statements.find(sql); found != entry_->statements.end())
        entry_->statements.erase(found);
}

std::any& Lease::notes_slot() {
    if (!entry_) throw Error("no connection is leased");
    return entry_->notes;
}

bool Lease::limit_time(timing::Deadline deadline) {
    if (!entry_ || !entry_->connection->limit_time(deadline)) return false;
    entry_->time_limited = true;
    return true;
}

bool Lease::reused() const {
    return entry_ && entry_->reused;
}

bool Lease::broken() const {
    return entry_ && entry_->connection && entry_->connection->link_lost();
}

void Lease::will_write() {
    if (!entry_ || entry_->writing) return;
    entry_->writing = true;
    const std::lock_guard lock(pool_->mutex_);
    ++pool_->writers_;
}

std::unique_lock<std::timed_mutex> Lease::writer_turn() {
    constexpr auto kLongestTurnWait = std::chrono::seconds(5);
    if (!entry_ || dialect() != Dialect::sqlite) return {};
    std::unique_lock turn(pool_->writer_, std::defer_lock);
    if (!turn.try_lock_for(kLongestTurnWait))
        throw Error("database is locked: other writes held it for longer than 5 s", {}, 5, ErrorKind::other);
    return turn;
}

// ---- Transaction ----

Transaction::Transaction(Lease& lease) : lease_(lease), turn_(lease.writer_turn()) {
    lease_.will_write();
    lease_.statement(sql_dialect(lease_.dialect()).begin_transaction()).execute();
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        // A connection whose link is gone has no transaction left to end.
        if (!lease_.broken()) lease_.statement(sql_dialect(lease_.dialect()).rollback()).execute();
    } catch (const Error&) {
        // The database ends a transaction whose connection fails; the failure itself was reported.
    }
}

void Transaction::commit() {
    lease_.statement(sql_dialect(lease_.dialect()).commit()).execute();
    open_ = false;
}

// ---- Pool ----

Pool::Pool(PoolOptions options) : options_(std::move(options)) {
    reaper_ = std::thread([this] { reap(); });
}

Pool::~Pool() {
    Entries doomed;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        doomed.swap(idle_);
        open_ -= doomed.size();
    }
    wakeup_.notify_all();
    reaper_.join();
}

bool Pool::expired(const PooledConnection& entry, std::chrono::steady_clock::time_point now) const {
    return now - entry.opened >= options_.max_lifetime || now - entry.last_used >= options_.idle_timeout;
}

template <typename Predicate> std::size_t Pool::move_idle(Entries& out, Predicate taken_if) {
    const auto first = std::stable_partition(idle_.begin(), idle_.end(),
                                             [&](const auto& entry) { return !taken_if(*entry); });
    const auto count = static_cast<std::size_t>(idle_.end() - first);
    std::move(first, idle_.end(), std::back_inserter(out));
    idle_.erase(first, idle_.end());
    return count;
}

template <typename Predicate> void Pool::take_idle(Entries& doomed, Predicate doomed_if) {
    const auto count = move_idle(doomed, doomed_if);
    if (count == 0) return;
    open_ -= count;
    room_.notify_all();
}

Lease Pool::acquire(const Params& params, Reuse reuse,
                    std::optional<std::chrono::steady_clock::duration> wait) {
    // Taken before a connection is opened: a file put at the path after this and before the opening makes
    // the connection older than what the pool sees next, and it is only replaced once more, never kept on
    // a file that is no longer the database.
    auto file = storage_state(params);
    Entries doomed; // destroyed after the lock is released
    std::unique_lock lock(mutex_);
    const auto now = options_.clock->now();
    if (reuse == Reuse::idle_only) {
        // The most recently used idle connection of the key, if it is on the file as it is and within its
        // time; the rest (closing, opening, waiting) is left to an ordinary lease.
        if (current_ && same_settings(*current_, params)) note_file(file);
        const auto last =
            std::find_if(idle_.rbegin(), idle_.rend(), [&](const auto& e) { return e->key == params; });
        if (last == idle_.rend() || !current_ || !same_settings(*current_, params) ||
            (*last)->file_generation != file_generation_ || expired(**last, now))
            return {};
        auto entry = std::move(*last);
        idle_.erase(std::next(last).base());
        entry->reused = true;
        return Lease(shared_from_this(), std::move(entry));
    }
    if (!current_ || !same_settings(*current_, params)) current_ = params;
    note_file(file);
    const auto deadline = now + wait.value_or(options_.wait_timeout);
    bool waited = false;
    const auto limit = runs_in_process(params)
                           ? std::min(options_.max_connections, options_.max_local_connections)
                           : options_.max_connections;
    for (;;) {
        // Idle connections of another key, on a file no longer at the path, or past their time, are
        // closed rather than kept.
        const auto checked = options_.clock->now();
        take_idle(doomed, [&](const PooledConnection& entry) {
            return !same_settings(entry.key, params) || entry.file_generation != file_generation_ ||
                   expired(entry, checked);
        });
        const auto last = std::find_if(idle_.rbegin(), idle_.rend(),
                                       [&](const auto& entry) { return entry->key == params; });
        if (reuse == Reuse::pooled && last != idle_.rend()) {
            auto entry = std::move(*last);
            idle_.erase(std::next(last).base());
            entry->reused = true;
            return Lease(shared_from_this(), std::move(entry));
        }
        if (open_ < limit) break;
        // A new connection: room is made by closing the oldest idle one, or waited for.
        if (!idle_.empty()) {
            doomed.push_back(std::move(idle_.front()));
            idle_.erase(idle_.begin());
            --open_;
            continue;
        }
        if (!std::exchange(waited, true)) ++waits_;
        if (options_.clock->wait_until(lock, room_, deadline) == std::cv_status::timeout && open_ >= limit &&
            (reuse == Reuse::fresh || idle_.empty())) {
            ++wait_timeouts_;
            throw Error("all " + std::to_string(limit) + " database connections are in use");
        }
        note_file(storage_state(params)); // the file may have been replaced while this waited
    }
    ++open_;
    const auto generation = generation_;
    const auto file_generation = file_generation_;
    lock.unlock();

    auto entry = std::make_unique<PooledConnection>();
    try {
        entry->connection = options_.open ? options_.open(params) : open(params);
    } catch (...) {
        {
            const std::lock_guard relock(mutex_);
            --open_;
            ++open_failures_;
        }
        room_.notify_one();
        throw;
    }
    {
        const std::lock_guard relock(mutex_);
        ++opened_;
    }
    entry->key = params;
    entry->file_generation = file_generation;
    entry->opened = entry->last_used = options_.clock->now();
    entry->generation = generation;
    return Lease(shared_from_this(), std::move(entry));
}

void Pool::give_back(std::unique_ptr<PooledConnection> entry) noexcept {
    entry->reset_statements();
    if (std::exchange(entry->time_limited, false)) entry->connection->limit_time(std::nullopt);
    const bool wrote = std::exchange(entry->writing, false);
    const auto file = wrote ? storage_state(entry->key) : std::nullopt;
    std::unique_ptr<PooledConnection> closing; // closed after the lock is released
    const std::lock_guard lock(mutex_);
    if (wrote) {
        --writers_;
        // The file changed by this lease's own write is still the database: its new state is taken in,
        // so that no connection is thought out of date for it.
        if (file && file_state_ && file->same_storage(*file_state_) && current_ &&
            same_settings(entry->key, *current_))
            file_state_ = file;
    }
    const auto now = options_.clock->now();
    entry->last_used = now;
    entry->reused = false;
    entry->shrunk = false;
    const bool keep = !stopping_ && entry->generation == generation_ &&
                      entry->file_generation == file_generation_ && current_ &&
                      same_settings(entry->key, *current_) && now - entry->opened < options_.max_lifetime &&
                      entry->connection && entry->connection->is_open() && !entry->connection->link_lost();
    if (keep) {
        try {
            idle_.push_back(std::move(entry));
        } catch (...) {
            closing = std::move(entry); // out of memory: the connection is closed instead
            --open_;
        }
    } else {
        closing = std::move(entry);
        --open_;
    }
    room_.notify_one();
}

void Pool::note_file(const std::optional<StorageState>& now) {
    // While one of our leases writes, the file's size and time change by our own doing: only another file
    // at the path (or none) tells then.
    const bool same = now && file_state_
                          ? (writers_ > 0 ? now->same_storage(*file_state_) : now->same_state(*file_state_))
                          : !now && !file_state_;
    if (!same) ++file_generation_;
    file_state_ = now;
}

void Pool::close_all() {
    Entries doomed;
    const std::lock_guard lock(mutex_);
    ++generation_;
    take_idle(doomed, [](const PooledConnection&) { return true; });
}

std::size_t Pool::open_count() const {
    const std::lock_guard lock(mutex_);
    return open_;
}

std::size_t Pool::idle_count() const {
    const std::lock_guard lock(mutex_);
    return idle_.size();
}

Pool::Counts Pool::counts() const {
    const std::lock_guard lock(mutex_);
    return {open_, idle_.size(), opened_, open_failures_, waits_, wait_timeouts_};
}

namespace {
// How long a connection stays idle before it frees its caches.
constexpr auto kShrinkAfter = std::chrono::seconds(2);
} // namespace

void Pool::reap() {
    // Often enough that no connection outlives its idle or life time by more than a quarter of it, and
    // that an idle connection gives its memory back soon after kShrinkAfter.
    const auto period = std::clamp<std::chrono::steady_clock::duration>(
        std::min(options_.idle_timeout, options_.max_lifetime) / 4, std::chrono::milliseconds(10),
        std::chrono::seconds(1));
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        options_.clock->wait_until(lock, wakeup_, options_.clock->now() + period,
                                   [this] { return stopping_; });
        if (stopping_) break;
        Entries doomed;
        Entries shrinking;
        const auto now = options_.clock->now();
        take_idle(doomed, [&](const PooledConnection& entry) { return expired(entry, now); });
        // Connections idle for a while free their caches (an SQLite one holds a page cache of a few
        // megabytes) but stay open: out of the idle list meanwhile, so that no lease takes them.
        move_idle(shrinking, [&](const PooledConnection& entry) {
            return !entry.shrunk && now - entry.last_used >= kShrinkAfter;
        });
        if (doomed.empty() && shrinking.empty()) continue;
        lock.unlock();
        doomed.clear();
        for (auto& entry : shrinking) {
            entry->connection->release_memory();
            entry->shrunk = true;
        }
        // The freed memory goes back to the system, not only to the allocator.
        platform::give_back_free_memory();
        lock.lock();
        // Back as the least recently used, which they are; unless the pool stopped or moved on to
        // another key meanwhile, in which case they close here.
        if (!stopping_) {
            for (auto& entry : shrinking)
                if (entry->generation == generation_ && current_ && same_settings(entry->key, *current_))
                    idle_.insert(idle_.begin(), std::move(entry));
        }
        std::erase(shrinking, nullptr);
        open_ -= shrinking.size();
        room_.notify_all(); // a lease may have waited for them
        if (!shrinking.empty()) {
            lock.unlock();
            shrinking.clear();
            lock.lock();
        }
    }
}

} // namespace db
