// A small SQLite database for one test, read through the real SQLite backend: statements are prepared on
// a db::Connection exactly as the service prepares them, while exec() changes the file beside it.
#pragma once

#include "db/connection.h"
#include "db/sqlite_connection.h"
#include "support/temp_files.h"

#include <memory>
#include <string>
#include <string_view>

namespace testing_files {

class ScratchDatabase {
public:
    ScratchDatabase() {
        make_database(file(), "");
        connection_ = db::open_sqlite(file());
    }
    // Runs a script of SQL statements on the file.
    void exec(const std::string& sql) { make_database(file(), sql.c_str()); }
    std::unique_ptr<db::Statement> prepare(std::string_view sql) { return connection_->prepare(sql); }
    db::Connection& connection() { return *connection_; }

private:
    std::filesystem::path file() const { return folder_ / "scratch.db"; }

    TempFolder folder_;
    std::unique_ptr<db::Connection> connection_;
};

} // namespace testing_files
