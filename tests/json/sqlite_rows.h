// Test-only source of rows for the encoder: an in-memory SQLite database and a db::Statement over the
// sqlite3 C API, with each column's kind taken from its declared SQL Server type name.
//
// Kept minimal and private to these tests so that encoder tests run against real cell values (padded
// char columns, REAL money, BLOB images) without depending on the production backend.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.h"

namespace json_test {

// Turns a declared type into a kind by comparing lowercase names. A length or precision is cut off
// first, so "varchar(40)" is looked up as "varchar"; a name not listed, such as sql_variant, is
// Unknown.
inline db::TypeKind kind_of_decltype(const char* decl) {
    // SQLite gives no declared type for a column that is an expression.
    if (!decl) return db::TypeKind::Unknown;
    std::string full(decl);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF, which a plain char can hold.
    std::transform(full.begin(), full.end(), full.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string t = full.substr(0, full.find('('));
    using K = db::TypeKind;
    if (t == "char" || t == "nchar") return K::Char;
    if (t == "varchar" || t == "nvarchar" || t == "text" || t == "ntext") return K::Text;
    if (t == "uniqueidentifier") return K::Guid;
    if (t == "bit") return K::Bit;
    if (t == "tinyint" || t == "smallint" || t == "int" || t == "bigint") return K::Integer;
    if (t == "decimal" || t == "numeric" || t == "money" || t == "smallmoney" || t == "float")
        return K::Decimal;
    if (t == "real") return K::Real;
    if (t == "date") return K::Date;
    if (t == "time") return K::Time;
    if (t == "datetime" || t == "datetime2" || t == "smalldatetime") return K::DateTime;
    // Has to come before the test for binary types and compare the full name, since without its
    // "(max)" the type would count as an ordinary varbinary.
    if (t == "image" || full == "varbinary(max)") return K::Image;
    if (t == "binary" || t == "varbinary" || t == "rowversion" || t == "timestamp") return K::Binary;
    return K::Unknown;
}

// Owns one prepared statement and forwards to the sqlite3 calls. The column list is filled by
// step(), so names and kinds can be asked for only after a row has been reached.
class SqliteStatement final : public db::Statement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql) {
        // The length is passed along, so the view need not end in a zero byte.
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st_, nullptr) != SQLITE_OK)
            throw db::Error(sqlite3_errmsg(db));
    }
    ~SqliteStatement() override { sqlite3_finalize(st_); }

    void bind_text(int index, std::string_view utf8) override {
        // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before
        // the statement runs.
        sqlite3_bind_text(st_, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind_int(int index, std::int64_t value) override { sqlite3_bind_int64(st_, index, value); }

    bool step() override {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) {
            // Read at the first row and kept after that, also across reset(). Until then
            // column_count() is 0 and column() throws std::out_of_range.
            if (columns_.empty()) {
                for (int i = 0; i < sqlite3_column_count(st_); ++i)
                    columns_.push_back(
                        {sqlite3_column_name(st_, i), kind_of_decltype(sqlite3_column_decltype(st_, i))});
            }
            return true;
        }
        if (rc == SQLITE_DONE) return false;
        throw db::Error(sqlite3_errmsg(sqlite3_db_handle(st_)));
    }
    std::int64_t execute() override {
        // Steps past any rows without reading them; an error leaves through the exception in
        // step().
        while (step()) {
        }
        return sqlite3_changes(sqlite3_db_handle(st_));
    }
    void reset() noexcept override {
        sqlite3_reset(st_);
        // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter not
        // bound again is then NULL.
        sqlite3_clear_bindings(st_);
    }

    int column_count() override { return static_cast<int>(columns_.size()); }
    const db::Column& column(int index) override { return columns_.at(static_cast<std::size_t>(index)); }
    // To be asked before text() or blob() on the same cell, as SQLite leaves the type undefined
    // after a conversion.
    bool is_null(int index) override { return sqlite3_column_type(st_, index) == SQLITE_NULL; }
    std::string_view text(int index) override {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, index));
        // The length is taken after the text call, so it counts the UTF-8 bytes of the converted
        // value. The view points into SQLite's memory and ends with the next step or reset.
        return {p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st_, index))};
    }
    std::int64_t integer(int index) override { return sqlite3_column_int64(st_, index); }
    double real(int index) override { return sqlite3_column_double(st_, index); }
    std::string_view blob(int index) override {
        // SQLite returns a null pointer for a blob of length zero, so an empty literal stands in
        // for it.
        auto p = static_cast<const char*>(sqlite3_column_blob(st_, index));
        return {p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st_, index))};
    }

private:
    sqlite3_stmt* st_ = nullptr;
    std::vector<db::Column> columns_;
};

// An in-memory database for one test.
class MemoryDb {
public:
    MemoryDb() {
        if (sqlite3_open(":memory:", &db_) != SQLITE_OK) throw db::Error("cannot open in-memory database");
    }
    // SQLite refuses to close a connection with open statements, so those from prepare() must be
    // destroyed before this object.
    ~MemoryDb() { sqlite3_close(db_); }
    // A copy would hold the same handle and close it a second time.
    MemoryDb(const MemoryDb&) = delete;
    MemoryDb& operator=(const MemoryDb&) = delete;

    void exec(const std::string& sql) {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The message belongs to SQLite, so it is copied before it is freed and thrown.
            std::string msg = err ? err : "sqlite3_exec failed";
            sqlite3_free(err);
            throw db::Error(msg);
        }
    }
    std::unique_ptr<SqliteStatement> prepare(std::string_view sql) {
        return std::make_unique<SqliteStatement>(db_, sql);
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace json_test
