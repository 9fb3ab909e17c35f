// SQLite connection and statement objects. The sqlite3 handle is shared between a connection and its
// statements, so a statement that outlives close() still finalises against a live handle; the file is
// closed when the last of them goes. Statements are move-only owners of their sqlite3_stmt.
//
// Type kinds: a column with a declared type takes its kind from that SQL Server type name; a computed
// column has none, and takes its kind from the storage class of its value in the current row.
#include "db/sqlite_connection.h"
#include "db/statement_state.h"

#include "text/ascii.h"
#include "text/path.h"
#include "text/trim.h"
#include "text/upper.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace db {
namespace {

constexpr int kBusyTimeoutMs = 5000;
// How many virtual machine steps a time-limited statement runs between looks at the clock: a few
// microseconds of work.
constexpr int kStepsBetweenChecks = 1000;

// An open database, shared by the connection and its statements; the last of them closes it. It remembers
// that a failure lost it (an unreadable file, see ErrorKind::link_lost), for the pool to close it.
struct Database {
    explicit Database(sqlite3* opened) : handle(opened) {}
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database() { sqlite3_close_v2(handle); }
    sqlite3* handle;
    bool link_lost = false;
};
using Handle = std::shared_ptr<Database>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

[[noreturn]] void fail(Database& db) {
    // Nothing here interrupts a connection but its time limit.
    if (sqlite3_errcode(db.handle) == SQLITE_INTERRUPT)
        throw Error(std::string(kOvertime), {}, 0, ErrorKind::timed_out);
    const int code = sqlite3_extended_errcode(db.handle);
    const auto kind = sqlite_error_kind(code);
    failure_registry().note_sqlite_error();
    if (kind == ErrorKind::link_lost) db.link_lost = true;
    throw Error(sqlite3_errmsg(db.handle), {}, code, kind);
}

void check(Database& db, int rc) {
    if (rc != SQLITE_OK) fail(db);
}

// The ZUPPER collation: text compared by its upper case, trailing blanks ignored, as SQL Server's usual
// case-insensitive collation compares. Used as "column = ? COLLATE ZUPPER", it keeps the column's
// affinity, so a number column still compares numerically with a text parameter.
int zupper_collate(void*, int left_size, const void* left, int right_size, const void* right) noexcept {
    const auto trimmed = [](const void* data, int size) {
        return text::trim_end(
            std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size)), text::kPadding);
    };
    const std::string_view a = trimmed(left, left_size), b = trimmed(right, right_size);
    try {
        return text::compare_upper_case(a, b);
    } catch (...) {
        return a.compare(b); // out of memory: SQLite has no way to hear of it, so compare as written
    }
}

// ZUPPER(x): upper case for text; anything else (NULL, numbers, blobs) passes unchanged, so a column
// compared through ZUPPER still matches numeric values.
void zupper(sqlite3_context* context, int, sqlite3_value** arguments) {
    sqlite3_value* value = arguments[0];
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        sqlite3_result_value(context, value);
        return;
    }
    try {
        // One buffer per thread: a LIKE over many rows upper-cases each without allocating.
        thread_local std::string upper;
        const auto* chars = reinterpret_cast<const char*>(sqlite3_value_text(value));
        text::upper_case_into(upper,
                              std::string_view(chars, static_cast<std::size_t>(sqlite3_value_bytes(value))));
        sqlite3_result_text64(context, upper.data(), upper.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

// The stored text of a date-time in its comparable form, "YYYY-MM-DD hh:mm:ss.fffffff", from any of the
// forms the lists read ("YYYY-MM-DD", then " " or "T", "hh:mm", ":ss", "." and 1 to 9 digits, a final
// "Z"); false for any other text.
bool comparable_instant(std::string_view text, std::string& out) {
    const auto digits = [&text](std::size_t from, std::size_t count) {
        if (from + count > text.size()) return false;
        for (std::size_t i = from; i < from + count; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        return true;
    };
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    if (!digits(0, 4) || text.size() < 10 || text[4] != '-' || !digits(5, 2) || text[7] != '-' ||
        !digits(8, 2))
        return false;
    out.assign(text.substr(0, 10));
    std::size_t at = 10;
    if (at == text.size()) {
        out += " 00:00:00.0000000";
        return true;
    }
    if ((text[at] != ' ' && text[at] != 'T') || !digits(at + 1, 2) || at + 3 >= text.size() ||
        text[at + 3] != ':' || !digits(at + 4, 2))
        return false;
    out.append(" ").append(text.substr(at + 1, 5));
    at += 6;
    if (at < text.size() && text[at] == ':') {
        if (!digits(at + 1, 2)) return false;
        out.append(text.substr(at, 3));
        at += 3;
    } else {
        out += ":00";
    }
    out += '.';
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++fraction)
            if (fraction < 7) out += text[at];
        if (fraction == 0 || fraction > 9) return false;
    }
    if (at != text.size()) return false;
    out.append(7 - std::min<std::size_t>(fraction, 7), '0');
    return true;
}

// ZINSTANT(x): a date-time's text in its comparable form (comparable_instant); anything else, and text
// in no date-time form, passes unchanged.
void zinstant(sqlite3_context* context, int, sqlite3_value** arguments) {
    sqlite3_value* value = arguments[0];
    try {
        thread_local std::string instant;
        if (sqlite3_value_type(value) == SQLITE_TEXT &&
            comparable_instant(std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                                static_cast<std::size_t>(sqlite3_value_bytes(value))),
                               instant)) {
            sqlite3_result_text64(context, instant.data(), instant.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            return;
        }
        sqlite3_result_value(context, value);
    } catch (...) {
        sqlite3_result_error_nomem(context);
    }
}

TypeKind kind_from_storage(int storage) {
    switch (storage) {
    case SQLITE_INTEGER:
        return TypeKind::integer;
    case SQLITE_FLOAT:
        return TypeKind::decimal;
    case SQLITE_TEXT:
        return TypeKind::text;
    case SQLITE_BLOB:
        return TypeKind::image;
    default:
        return TypeKind::unknown;
    }
}

class SqliteStatement final : public Statement {
public:
    SqliteStatement(Handle db, StatementHandle statement)
        : db_(std::move(db)), statement_(std::move(statement)) {
        describe();
    }

    void bind_text(int index, std::string_view utf8) override {
        rewind();
        // An empty view may have no data pointer, and SQLite binds a null pointer as NULL, not as ''.
        const char* data = utf8.data() != nullptr ? utf8.data() : "";
        check(sqlite3_bind_text64(statement_.get(), index, data, utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }

    void bind_int(int index, std::int64_t value) override {
        rewind();
        check(sqlite3_bind_int64(statement_.get(), index, value));
    }

    void bind_null(int index) override {
        rewind();
        check(sqlite3_bind_null(statement_.get(), index));
    }

    bool step() override {
        if (state_ == StatementState::done) return false;
        const bool first = state_ == StatementState::ready;
        const int rc = sqlite3_step(statement_.get());
        // A statement run again after the schema changed has been prepared anew by SQLite (which counts
        // each time), and "*" may stand for other columns now.
        if (first && (rc == SQLITE_ROW || rc == SQLITE_DONE) && prepared_count() != described_at_) describe();
        if (rc == SQLITE_ROW) {
            state_ = StatementState::row;
            for (std::size_t i = 0; i < storage_.size(); ++i) {
                values_[i] = sqlite3_column_value(statement_.get(), static_cast<int>(i));
                storage_[i] = sqlite3_value_type(values_[i]);
            }
            return true;
        }
        state_ = StatementState::done; // finished or failed: no row to read, and no silent re-run
        if (rc != SQLITE_DONE) fail(*db_);
        return false;
    }

    std::int64_t execute() override {
        if (state_ != StatementState::ready) sqlite3_reset(statement_.get());
        state_ = StatementState::done;
        int rc;
        while ((rc = sqlite3_step(statement_.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) fail(*db_);
        // sqlite3_changes keeps the count of the last writing statement, which a read must not report.
        return sqlite3_stmt_readonly(statement_.get()) ? 0 : sqlite3_changes64(db_->handle);
    }

    void reset() noexcept override {
        sqlite3_reset(statement_.get());
        sqlite3_clear_bindings(statement_.get());
        state_ = StatementState::ready;
    }

    int column_count() override { return static_cast<int>(columns_.size()); }

    const Column& column(int index) override {
        const auto i = checked_column(index, columns_.size());
        if (columns_[i].kind_per_row)
            columns_[i].kind = kind_from_storage(state_ == StatementState::row ? storage_[i] : SQLITE_NULL);
        return columns_[i];
    }

    bool is_null(int index) override { return storage_[cell(index)] == SQLITE_NULL; }

    // Cells are read through the values the row's step took: sqlite3_value_* do what the matching
    // sqlite3_column_* do, without the statement-wide checks each of those makes (the connection has no
    // mutex, so these values need none either).
    std::string_view text(int index) override {
        sqlite3_value* value = values_[cell(index)];
        return bytes(sqlite3_value_text(value), value);
    }

    std::int64_t integer(int index) override { return sqlite3_value_int64(values_[cell(index)]); }

    double real(int index) override { return sqlite3_value_double(values_[cell(index)]); }

    std::string_view blob(int index) override {
        sqlite3_value* value = values_[cell(index)];
        return bytes(sqlite3_value_blob(value), value);
    }

private:
    // How many times SQLite has prepared the statement anew since it was made.
    int prepared_count() { return sqlite3_stmt_status(statement_.get(), SQLITE_STMTSTATUS_REPREPARE, 0); }

    // The names and declared kinds of the statement's columns as it is prepared now.
    void describe() {
        described_at_ = prepared_count();
        columns_changed();
        const int count = sqlite3_column_count(statement_.get());
        columns_.assign(static_cast<std::size_t>(count), Column{});
        storage_.assign(columns_.size(), SQLITE_NULL);
        values_.assign(columns_.size(), nullptr);
        for (int i = 0; i < count; ++i) {
            auto& column = columns_[static_cast<std::size_t>(i)];
            if (const char* name = sqlite3_column_name(statement_.get(), i)) column.name = name;
            if (const char* declared = sqlite3_column_decltype(statement_.get(), i)) {
                column.type = normal_declared_type(declared);
                column.kind = kind_from_declared_type(column.type);
                column.nullable = !declared_not_null(i);
            } else {
                column.kind_per_row = true;
            }
        }
    }

    // Whether the column the result's column `index` comes from is declared NOT NULL (false for one that
    // comes from no table column).
    bool declared_not_null(int index) const {
        const char* table = sqlite3_column_table_name(statement_.get(), index);
        const char* origin = sqlite3_column_origin_name(statement_.get(), index);
        const char* schema = sqlite3_column_database_name(statement_.get(), index);
        if (table == nullptr || origin == nullptr) return false;
        int not_null = 0;
        return sqlite3_table_column_metadata(db_->handle, schema, table, origin, nullptr, nullptr, &not_null,
                                             nullptr, nullptr) == SQLITE_OK &&
               not_null != 0;
    }

    // The bytes of a cell at `data`, as sqlite3_value_text or sqlite3_value_blob just gave them: their
    // count is asked for after the conversion, which may change it.
    static std::string_view bytes(const void* data, sqlite3_value* value) {
        if (data == nullptr) return {};
        return {static_cast<const char*>(data), static_cast<std::size_t>(sqlite3_value_bytes(value))};
    }

    void check(int rc) const { db::check(*db_, rc); }

    // Binding after a run starts the statement over with the new values (the other bindings stay).
    void rewind() {
        if (state_ == StatementState::ready) return;
        sqlite3_reset(statement_.get());
        state_ = StatementState::ready;
    }

    std::size_t cell(int index) const { return checked_cell(index, columns_.size(), state_); }

    Handle db_;
    StatementHandle statement_;
    StatementState state_ = StatementState::ready;
    std::vector<Column> columns_;
    int described_at_ = -1;    // prepared_count() when columns_ was described
    std::vector<int> storage_; // storage class of each cell in the current row, taken before any conversion
    std::vector<sqlite3_value*> values_; // the current row's cells, valid until the next step or reset
};

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(Handle db) : db_(std::move(db)) {}

    Dialect dialect() const override { return Dialect::sqlite; }

    std::unique_ptr<Statement> prepare(std::string_view sql) override {
        check_preparable(db_ != nullptr, sql);
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v2(db_->handle, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
        StatementHandle statement(raw);
        if (rc != SQLITE_OK) fail(*db_);
        if (!statement) throw Error(kNoStatement);
        // One statement per call: what follows it may only be blanks or comments, which prepare to nothing.
        sqlite3_stmt* raw_next = nullptr;
        const auto rest = static_cast<int>(sql.data() + sql.size() - tail);
        const int rc_next = sqlite3_prepare_v2(db_->handle, tail, rest, &raw_next, nullptr);
        const StatementHandle next(raw_next);
        if (rc_next != SQLITE_OK || next) throw Error("only one SQL statement can be prepared at a time");
        return std::make_unique<SqliteStatement>(db_, std::move(statement));
    }

    bool is_open() const override { return db_ != nullptr; }
    bool link_lost() const override { return db_ && db_->link_lost; }
    void close() override { db_.reset(); }
    void release_memory() override {
        if (db_) sqlite3_db_release_memory(db_->handle);
    }

    // The clock is read between virtual machine steps; a lock held by a writer is not waited for.
    bool limit_time(std::optional<timing::Deadline> deadline) override {
        if (!db_) return false;
        if (deadline) {
            deadline_ = *deadline;
            sqlite3_busy_timeout(db_->handle, 0);
            sqlite3_progress_handler(db_->handle, kStepsBetweenChecks, &past_deadline, this);
        } else {
            sqlite3_progress_handler(db_->handle, 0, nullptr, nullptr);
            sqlite3_busy_timeout(db_->handle, kBusyTimeoutMs);
        }
        return true;
    }

    // TEXT affinity keeps every value of the column text (or NULL, or a blob, which sorts after all
    // text and equals no text), and BINARY, NOCASE and RTRIM all order a text's extensions right after
    // it. Other collations, other affinities (a number column compares numerically with a text value),
    // views, tables without rowids (the rows found through a range keep the rowid order a scan gives)
    // and unknown names: no.
    bool text_ordered_column(std::string_view table, std::string_view column) override {
        if (!db_) return false;
        const std::string table_name(table);
        const char* declared = nullptr;
        const char* collation = nullptr;
        int primary_key = 0;
        if (sqlite3_table_column_metadata(db_->handle, "main", table_name.c_str(), "_rowid_", nullptr,
                                          nullptr, nullptr, &primary_key, nullptr) != SQLITE_OK ||
            primary_key == 0)
            return false;
        if (sqlite3_table_column_metadata(db_->handle, "main", table_name.c_str(),
                                          std::string(column).c_str(), &declared, &collation, nullptr,
                                          nullptr, nullptr) != SQLITE_OK)
            return false;
        const auto type = text::ascii_upper(declared != nullptr ? declared : "");
        const auto has = [&type](const char* part) { return type.find(part) != std::string::npos; };
        const bool text_affinity = !has("INT") && (has("CHAR") || has("CLOB") || has("TEXT"));
        const auto order = text::ascii_upper(collation != nullptr ? collation : "BINARY");
        return text_affinity && (order == "BINARY" || order == "NOCASE" || order == "RTRIM");
    }

private:
    static int past_deadline(void* connection) {
        return static_cast<SqliteConnection*>(connection)->deadline_.passed() ? 1 : 0;
    }

    Handle db_;
    timing::Deadline deadline_;
};

} // namespace

std::unique_ptr<Connection> open_sqlite(const std::filesystem::path& file) {
    const std::string name = text::utf8_path(file);
    const auto failure = [&](std::string_view reason) {
        failure_registry().note_sqlite_error();
        return Error("cannot open the SQLite database " + name + ": " + std::string(reason));
    };
    // Checked first so that names SQLite treats specially (":memory:", "") cannot open a scratch database.
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (status.type() == std::filesystem::file_type::not_found) throw failure("file not found");
    if (error) throw failure(error.message());
    if (!std::filesystem::is_regular_file(status)) throw failure("not a file");

    // SQLite counts every allocation it makes under one process-wide mutex, for statistics nothing here
    // reads; with connections on several threads that mutex is contended on every row. Off, before SQLite
    // starts (later, sqlite3_config refuses and nothing changes).
    static std::once_flag quiet;
    std::call_once(quiet, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (raw == nullptr) throw failure("out of memory");
    Handle db;
    try {
        db = std::make_shared<Database>(raw);
    } catch (...) {
        sqlite3_close_v2(raw);
        throw;
    }
    if (rc != SQLITE_OK) throw failure(sqlite3_errmsg(raw));

    const auto run = [&](const char* sql) {
        if (sqlite3_exec(raw, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw failure(sqlite3_errmsg(raw));
    };
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    // Reading the schema here makes a file that is not a database fail now rather than at the first query.
    run("SELECT 1 FROM sqlite_master LIMIT 1");
    run("PRAGMA foreign_keys = ON");
    // A page cache of up to 8 MB rather than SQLite's 2 MB: a list that reads more pages than the cache
    // holds reads every one of them from the file again at each run. Connections are few (see the pool),
    // and an idle one frees its cache.
    run("PRAGMA cache_size = -8192");
    // A double-quoted name that matches no column is an error, not a text literal: otherwise a column the
    // table lacks would compare as a constant and a list would answer wrong rows instead of failing. (The
    // Windows build compiles SQLite with this as its default.)
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    if (sqlite3_create_function_v2(raw, "ZUPPER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   nullptr, zupper, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(raw, "ZINSTANT", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   nullptr, zinstant, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_collation_v2(raw, "ZUPPER", SQLITE_UTF8, nullptr, zupper_collate, nullptr) !=
            SQLITE_OK)
        throw failure(sqlite3_errmsg(raw));
    return std::make_unique<SqliteConnection>(std::move(db));
}

std::string normal_declared_type(std::string_view declared) {
    // Lower case, quoting brackets and quotes dropped, runs of blanks as one, none inside the parentheses.
    std::string type;
    bool inside = false;
    for (const char c : declared) {
        if (c == '[' || c == ']' || c == '"' || c == '`') continue;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (!inside && !type.empty() && type.back() != ' ') type.push_back(' ');
            continue;
        }
        if (c == '(') {
            if (!type.empty() && type.back() == ' ') type.pop_back();
            inside = true;
        } else if (c == ')') {
            inside = false;
        }
        type.push_back(text::ascii_lower(c));
    }
    if (!type.empty() && type.back() == ' ') type.pop_back();
    return type;
}

TypeKind kind_from_declared_type(std::string_view declared) {
    // The base name is what precedes "(", the argument what lies inside it.
    const std::string type = normal_declared_type(declared);
    const auto open = type.find('(');
    const std::string base = type.substr(0, open);
    const std::string argument =
        open == std::string::npos ? std::string() : type.substr(open + 1, type.find(')', open) - open - 1);

    struct Entry {
        std::string_view name;
        TypeKind kind;
    };
    static constexpr Entry names[] = {
        {"char", TypeKind::fixed_text},
        {"nchar", TypeKind::fixed_text},
        {"character", TypeKind::fixed_text},
        {"national char", TypeKind::fixed_text},
        {"national character", TypeKind::fixed_text},
        {"varchar", TypeKind::text},
        {"nvarchar", TypeKind::text},
        {"text", TypeKind::text},
        {"ntext", TypeKind::text},
        {"sysname", TypeKind::text},
        {"char varying", TypeKind::text},
        {"character varying", TypeKind::text},
        {"national char varying", TypeKind::text},
        {"national character varying", TypeKind::text},
        {"uniqueidentifier", TypeKind::guid},
        {"bit", TypeKind::bit},
        {"tinyint", TypeKind::integer},
        {"smallint", TypeKind::integer},
        {"int", TypeKind::integer},
        {"integer", TypeKind::integer},
        {"bigint", TypeKind::integer},
        {"decimal", TypeKind::decimal},
        {"dec", TypeKind::decimal},
        {"numeric", TypeKind::decimal},
        {"money", TypeKind::decimal},
        {"smallmoney", TypeKind::decimal},
        {"float", TypeKind::decimal},
        {"double precision", TypeKind::decimal},
        {"real", TypeKind::real},
        {"date", TypeKind::date},
        {"time", TypeKind::time},
        {"datetime", TypeKind::date_time},
        {"datetime2", TypeKind::date_time},
        {"smalldatetime", TypeKind::date_time},
        {"image", TypeKind::image},
        {"binary", TypeKind::binary},
        {"rowversion", TypeKind::binary},
        {"timestamp", TypeKind::binary},
    };
    if (base == "varbinary" || base == "binary varying") {
        return argument == "max" ? TypeKind::image : TypeKind::binary;
    }
    const auto found = std::ranges::find(names, base, &Entry::name);
    return found != std::end(names) ? found->kind : TypeKind::unknown;
}

} // namespace db
