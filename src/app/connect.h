// The connection source the service hands to its resources: the settings file's database keys, read
// for every request (cheaply while the file is unchanged), and a connection for them from the pool.
#pragma once

#include "db/connection.h"
#include "db/open.h"
#include "db/pool.h"
#include "settings/database.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace app {

// The parameters of a connection for `work`: read-only work (a list) is marked so in the login only when
// ReadOnlyLists asks for it, on SQL Server; everything else is read-write work.
db::Params database_params(const settings::Database& database, db::Intent work = db::Intent::read_write);

// Opens a new connection as the settings file describes now. Throws settings::Error when the file is
// missing or unusable, db::Error when the database cannot be opened.
std::unique_ptr<db::Connection> open_database(const std::filesystem::path& settings_file);

// A connection from `pool` for the database the settings file describes now: a changed file is used from
// this lease on, and the pool closes the connections of the old settings. Throws as open_database.
// `wait`, when given, bounds the wait for a free connection instead of the pool's own time-out. `work`
// as database_params takes it.
db::Lease lease_database(const std::filesystem::path& settings_file, db::Pool& pool,
                         db::Reuse reuse = db::Reuse::pooled,
                         std::optional<std::chrono::steady_clock::duration> wait = std::nullopt,
                         db::Intent work = db::Intent::read_write);

} // namespace app
