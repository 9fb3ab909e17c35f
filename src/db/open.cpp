// The backend choice; see open.h.
#include "db/open.h"

#include "db/sqlite_connection.h"
#include "db/sqlserver.h"
#include "text/path.h"

namespace db {

std::unique_ptr<Connection> open(const Params& params) {
    // SQLite gets nothing but the path: server, login and intent have no effect on this branch.
    if (params.dialect == Dialect::sqlite) return open_sqlite(text::path_from_utf8(params.database));
    return open_sqlserver(params);
}

bool runs_in_process(const Params& params) noexcept {
    return params.dialect == Dialect::sqlite;
}

std::optional<StorageState> storage_state(const Params& params) noexcept {
    if (params.dialect != Dialect::sqlite) return std::nullopt;
    std::filesystem::path path;
    // An exception leaving this noexcept function would end the process, so a path that cannot be
    // converted counts as no state.
    try {
        path = text::path_from_utf8(params.database);
    } catch (...) {
        return std::nullopt;
    }
    const auto file = platform::file_stamp(path);
    // Pool::note_file takes a change from a known state to none as a new file generation, which
    // retires idle connections.
    if (!file) return std::nullopt;
    return StorageState(*file);
}

void close_connection(std::unique_ptr<Connection>& conn) noexcept {
    // PooledConnection's destructor gets here with an empty pointer when opening failed.
    if (!conn) return;
    try {
        if (conn->is_open()) conn->close();
    } catch (...) {
        // Releasing the connection below still frees whatever the close left behind.
    }
    conn.reset();
}

} // namespace db
