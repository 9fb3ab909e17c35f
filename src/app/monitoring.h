// What a monitoring system asks of the service, beside GET /ping: GET /ready and GET /metrics, both behind
// authentication like every route.
//
// /ready leases a connection from the service's pool for the database the settings describe now and reads
// from it as a list does (SQLite: its schema, which needs the same lock a list's read does, so a database
// another program holds locked is not ready; SQL Server: a trivial statement, after the login), all within
// kReadyWithin on the service's clock: the wait for a free connection is bounded by it, and the statement by
// the connection's time limit where the backend has one (SQLite, which then does not wait for a lock at all);
// SQL Server's driver call cannot be stopped so soon, so there the login time-out
// (db::odbc::kLoginTimeoutSeconds) and the query time-out (db::odbc::kQueryTimeoutSeconds) bound them
// instead. It answers 200 "ready", or 503 "not ready: " and the reason (the database's or the settings'
// message, which never holds a password; the database file's and the settings file's paths are left out of
// the answer and kept for the log, where the whole reason goes at warning). It runs on a worker thread.
//
// /metrics writes the HTTP counters (http::Metrics), the pool's counts and the database failures by
// SQLSTATE class (db::failure_registry), on the I/O thread: it only reads atomics and takes the pool's
// lock for a moment.
#pragma once

#include "db/pool.h"
#include "http/metrics.h"
#include "http/router.h"
#include "http/texts.h"
#include "logging/logging.h"
#include "timing/clock.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace app {

inline constexpr std::chrono::seconds kReadyWithin = http::texts::kReadyWithin;

void register_monitoring(http::Router& router, const std::filesystem::path& settings_file,
                         std::shared_ptr<db::Pool> pool, std::shared_ptr<http::Metrics> metrics,
                         std::shared_ptr<timing::Clock> clock, const logging::Logger& log);

} // namespace app
