// GET /ready and GET /metrics; see monitoring.h.
#include "app/monitoring.h"

#include "app/connect.h"
#include "db/dialect.h"
#include "http/texts.h"
#include "settings/database.h"
#include "settings/error.h"
#include "text/path.h"

#include <algorithm>
#include <string>

namespace app {
namespace {

// Reads from a connection leased now. Throws db::Error or settings::Error.
void check_database(const std::filesystem::path& settings_file, db::Pool& pool, const timing::Clock& clock,
                    db::Reuse reuse) {
    // The deadline is fixed before the lease is asked for, so time spent waiting for a connection
    // also counts against the statement.
    const timing::Deadline deadline{clock.now() + kReadyWithin, &clock};
    auto lease = lease_database(settings_file, pool, reuse, kReadyWithin);
    // Only failures on a connection already leased can lead to a retry. An error from
    // lease_database is thrown outside this block and goes straight to the caller.
    try {
        lease.limit_time(deadline); // false for SQL Server, whose query time-out applies instead
        lease.statement(db::sql_dialect(lease.dialect()).probe_statement()).step();
    } catch (const db::Error&) {
        // A pooled connection found dead now says nothing of the database: a fresh one is tried once.
        if (reuse == db::Reuse::pooled && lease.reused() && lease.broken()) {
            // Emptied first, so that this call does not hold on to the dead connection while it
            // asks for another.
            lease = {};
            // The second call passes fresh, which makes the condition above false there, so the
            // retry happens at most once.
            return check_database(settings_file, pool, clock, db::Reuse::fresh);
        }
        throw;
    }
}

// `reason` with every `path` (and the blank before it) taken out: a path with a folder in it, which no
// other word of a message can be mistaken for.
std::string without(std::string reason, const std::string& path) {
    // A bare name such as "app.db" stays in the reason. An empty path also returns here; the loop
    // below would match it at the same place forever.
    if (path.find_first_of("/\\") == std::string::npos) return reason;
    for (auto at = reason.find(path); at != std::string::npos; at = reason.find(path, at)) {
        // With "/var/a.db" in "cannot open /var/a.db: locked", at is 12 and from is 11, so ten
        // characters go and "cannot open: locked" remains.
        const auto from = at > 0 && reason[at - 1] == ' ' ? at - 1 : at;
        reason.erase(from, path.size() + (at - from));
        // The search resumes where the text closed up; each pass shortens the reason, so the loop
        // ends.
        at = from;
    }
    return reason;
}

// The reason as the client reads it: without the paths of the settings file and of an SQLite database.
std::string answerable(std::string reason, const std::filesystem::path& settings_file) {
    std::error_code ignored;
    // The absolute form has to go first. Taking "conf/a.ini" out of "/srv/conf/a.ini" would leave
    // "/srv/", which the absolute path no longer matches. If absolute() fails it yields an empty
    // path, and without() changes nothing.
    reason = without(std::move(reason), text::utf8_path(std::filesystem::absolute(settings_file, ignored)));
    reason = without(std::move(reason), text::utf8_path(settings_file));
    try {
        const auto database = settings::read_database(settings_file);
        if (database.driver == settings::kDriverSqlite)
            reason = without(std::move(reason), database.database);
    } catch (const std::exception&) {
        // The settings cannot be read: their reason names no database.
    }
    return reason;
}

// Database and settings errors become a 503 with their reason; an exception of another type leaves
// the handler.
void answer_ready(const std::filesystem::path& settings_file, db::Pool& pool, const timing::Clock& clock,
                  http::Response& response, const logging::Logger& log) {
    std::string reason;
    try {
        check_database(settings_file, pool, clock, db::Reuse::pooled);
        response.send_bytes(std::string(http::texts::kReady), http::texts::kContentTypePlain);
        return;
    } catch (const db::Error& e) {
        reason = e.what();
    } catch (const settings::Error& e) {
        reason = e.what();
    }
    // Logged before the reason is moved from below, and with its paths still in it.
    log.warning(std::string(http::texts::kNotReady) + reason);
    response.status = 503;
    response.send_bytes(std::string(http::texts::kNotReady) + answerable(std::move(reason), settings_file),
                        http::texts::kContentTypePlain);
}

void write_pool(http::Exposition& out, const db::Pool::Counts& counts) {
    out.family("zorvel_db_pool_connections", "Database connections in the pool, by state.", "gauge");
    out.sample("zorvel_db_pool_connections", {{"state", "idle"}}, std::uint64_t{counts.idle});
    // The count is unsigned, so idle is capped at open to keep the difference from wrapping: 5
    // open and 2 idle give 3 leased, while 2 open and 3 idle would give 0. Connections still being
    // opened count as leased here.
    out.sample("zorvel_db_pool_connections", {{"state", "leased"}},
               std::uint64_t{counts.open - std::min(counts.idle, counts.open)});
    out.single("zorvel_db_pool_open_connections", "Database connections open: idle, leased or being opened.",
               "gauge", counts.open);
    out.single("zorvel_db_pool_opened_total", "Database connections opened (logins).", "counter",
               counts.opened);
    out.single("zorvel_db_pool_open_failures_total", "Database connections that could not be opened.",
               "counter", counts.open_failures);
    out.single("zorvel_db_pool_waits_total", "Leases that waited for a free connection.", "counter",
               counts.waits);
    out.single("zorvel_db_pool_wait_timeouts_total", "Leases that found no free connection in time.",
               "counter", counts.wait_timeouts);
}

void write_database_errors(http::Exposition& out) {
    out.family("zorvel_db_errors_total",
               "Database failures, by SQLSTATE class (its first two characters), \"sqlite\" for SQLite.",
               "counter");
    // The registry is reached without the pool, so these counts are not tied to the one passed to
    // write_pool. While it holds no failures, the family is declared without samples.
    for (const auto& [error_class, count] : db::failure_registry().counts())
        out.sample("zorvel_db_errors_total", {{"class", error_class}}, count);
}

} // namespace

// The handlers share ownership of the pool, metrics and clock and keep their own copy of the path,
// but log is held by reference and must outlive the routes.
void register_monitoring(http::Router& router, const std::filesystem::path& settings_file,
                         std::shared_ptr<db::Pool> pool, std::shared_ptr<http::Metrics> metrics,
                         std::shared_ptr<timing::Clock> clock, const logging::Logger& log) {
    // Blocking, because the wait for a connection or for the database would otherwise hold up an
    // I/O thread. The pool is copied into this handler, since the next route still needs it.
    router.add(
        "GET", http::texts::kReadyPath,
        [settings_file, pool, clock = std::move(clock), &log](const http::Request&,
                                                              http::Response& response) {
            answer_ready(settings_file, *pool, *clock, response, log);
        },
        http::Blocking::yes);
    // The last use of pool and metrics, so both are moved; registering this route first would
    // leave /ready with a null pool.
    router.add("GET", http::texts::kMetricsPath,
               [pool = std::move(pool), metrics = std::move(metrics)](const http::Request&,
                                                                      http::Response& response) {
                   std::string text;
                   text.reserve(8 * 1024);
                   http::Exposition out(text);
                   metrics->write(out);
                   // One counts() call supplies the whole section, so idle and open are taken from
                   // the same result.
                   write_pool(out, pool->counts());
                   write_database_errors(out);
                   // The writers above fill text through out, so it can be moved only after the
                   // last of them.
                   response.send_bytes(std::move(text), http::texts::kContentTypeMetrics);
               });
}

} // namespace app
