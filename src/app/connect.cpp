// The connection source; see connect.h.
#include "app/connect.h"

namespace app {

db::Params database_params(const settings::Database& database, db::Intent work) {
    db::Params params;
    params.dialect =
        database.driver == settings::kDriverSqlite ? db::Dialect::sqlite : db::Dialect::sql_server;
    params.server = database.server;
    params.default_port = database.port;
    params.database = database.database;
    params.user = database.user;
    params.password = database.password;
    if (params.dialect == db::Dialect::sql_server) {
        if (work == db::Intent::read_only && database.read_only_lists) params.intent = db::Intent::read_only;
        params.multi_subnet_failover = database.multi_subnet_failover;
    }
    return params;
}

std::unique_ptr<db::Connection> open_database(const std::filesystem::path& settings_file) {
    return db::open(database_params(settings::read_database(settings_file)));
}

db::Lease lease_database(const std::filesystem::path& settings_file, db::Pool& pool, db::Reuse reuse,
                         std::optional<std::chrono::steady_clock::duration> wait, db::Intent work) {
    return pool.acquire(database_params(settings::read_database(settings_file), work), reuse, wait);
}

} // namespace app
