// The connection source; see connect.h.
#include "app/connect.h"

namespace app {

db::Params database_params(const settings::Database& database) {
    db::Params params;
    params.dialect =
        database.driver == settings::kDriverSqlite ? db::Dialect::sqlite : db::Dialect::sql_server;
    params.server = database.server;
    params.default_port = database.port;
    params.database = database.database;
    params.user = database.user;
    params.password = database.password;
    return params;
}

std::unique_ptr<db::Connection> open_database(const std::filesystem::path& settings_file) {
    return db::open(database_params(settings::read_database(settings_file)));
}

db::Lease lease_database(const std::filesystem::path& settings_file, db::Pool& pool, db::Reuse reuse,
                         std::optional<std::chrono::steady_clock::duration> wait) {
    return pool.acquire(database_params(settings::read_database(settings_file)), reuse, wait);
}

} // namespace app
