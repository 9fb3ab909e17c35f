// The data layer's interface: one open database connection, its prepared statements and their rows.
//
// Two backends implement it: SQL Server through ODBC and the embedded SQLite file. Callers write their
// statements with "?" markers, bind every outside value as a parameter, and read cells by column index.
// Column metadata carries the SQL Server type kind of each column, which decides how the row encoder
// writes its values; each backend maps its own type information onto these kinds.
//
// All failures are reported as db::Error with the database's (or driver's) own message.
#pragma once

#include "timing/clock.h"

#include <any>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace db {

// What a failure means to those who handle it. Each backend decides it once, where it raises the
// failure, from its own codes; nobody after it looks at codes or message texts again.
enum class ErrorKind {
    // The connection is unusable and is never used again: its link is gone or timed out (SQLSTATE class
    // 08, HYT00, HYT01, a connection the driver found dead), or an SQLite file can no longer be read as a
    // database (I/O error, corruption, not a database, cannot open).
    link_lost,
    // The connection's own time limit (Connection::limit_time) stopped the statement (kOvertime): nothing
    // is wrong with either, and the same work may run again without a limit.
    timed_out,
    // The statement named a column the table does not have (any more): SQL Server's error 207. SQLite
    // tells this apart from its other refusals by message only, and reports it as `refused`.
    unknown_column,
    // The database refused the statement or its change: no such table or column, a constraint, a right,
    // the syntax (SQLSTATE classes 23, 28 and 42; SQLite's SQLITE_ERROR and SQLITE_CONSTRAINT).
    refused,
    other,
};

// A failure of the database or its driver. The message is the database's own (never a password or a
// parameter value); sqlstate and native carry the driver's diagnostic codes where it gives them: the
// ODBC SQLSTATE and the server's error number, or for SQLite an empty state and its extended result code.
struct Error : std::runtime_error {
    explicit Error(const std::string& message, std::string state = {}, long native_code = 0,
                   ErrorKind error_kind = ErrorKind::other)
        : std::runtime_error(message), sqlstate(std::move(state)), native(native_code), kind(error_kind) {}
    std::string sqlstate;
    long native = 0;
    ErrorKind kind = ErrorKind::other;
};

// The message of a statement stopped by its connection's time limit (ErrorKind::timed_out).
inline constexpr std::string_view kOvertime = "the statement ran past its time limit";

// SQL Server type families, as far as they decide how a value is written out.
enum class TypeKind {
    fixed_text, // char, nchar: trailing blanks removed
    text,       // varchar, nvarchar, text, ntext and their max forms
    guid,       // uniqueidentifier
    bit,        // bit
    integer,    // tinyint, smallint, int, bigint
    decimal,    // decimal, numeric, money, smallmoney, float
    real,       // real: single precision, widened
    date,       // date
    time,       // time
    date_time,  // datetime, datetime2, smalldatetime
    image,      // image, varbinary(max): written as Base64
    binary,     // binary, varbinary(n), rowversion: written as Base64 too
    unknown,    // anything else (xml among them): written as text
};

struct Column {
    std::string name; // as the database reports it (UTF-8)
    TypeKind kind = TypeKind::unknown;
    // The kind follows each row's value (an SQLite column without a declared type, a computed one): it
    // is to be asked for cell by cell. Otherwise it holds for every row of the result.
    bool kind_per_row = false;
    // The column's type as the database describes it, in lower case with its bounds and without blanks
    // inside them: "int", "decimal(18,2)", "nvarchar(60)", "varchar(max)"; empty when it has none (a
    // computed column on SQLite).
    std::string type;
    // False only where the database says the column never holds NULL.
    bool nullable = true;
};

// The SQL dialect a connection speaks; statement texts differ in bounding rows and quoting names.
enum class Dialect { sql_server, sqlite };

class Statement {
public:
    virtual ~Statement() = default;

    // Parameters are numbered from 1, in the order of the "?" markers.
    virtual void bind_text(int index, std::string_view utf8) = 0;
    virtual void bind_int(int index, std::int64_t value) = 0;
    virtual void bind_null(int index) = 0;

    // Runs the statement (on the first call) and moves to the next row; false when no row is left.
    virtual bool step() = 0;
    // Runs a statement that yields no rows; returns the number of rows it changed.
    virtual std::int64_t execute() = 0;
    // Ends a run (its result, its locks) and drops every binding, so the statement can be bound and run
    // again as if just prepared. Never throws; a statement whose connection broke fails at its next run.
    virtual void reset() noexcept = 0;

    // Metadata and cells of the current row, columns numbered from 0. The metadata (count, names) is valid
    // after the first step(), also when that step found no row; cells only while step() returned true.
    virtual int column_count() = 0;
    virtual const Column& column(int index) = 0;
    virtual bool is_null(int index) = 0;
    // Text of the cell in UTF-8 (dates and times in ISO form 'YYYY-MM-DD HH:MM:SS[.fff]');
    // the view stays valid until the next step() or the next call for the same cell.
    virtual std::string_view text(int index) = 0;
    virtual std::int64_t integer(int index) = 0;
    virtual double real(int index) = 0;
    virtual std::string_view blob(int index) = 0;

    // What a reader derives from the columns, of the reader's own type, kept with the statement for its
    // next runs: a statement prepared once and run for many requests then pays for it once. The statement
    // drops it whenever its columns may have changed, so a reader finding it may use it. Null when there is
    // none of that type.
    template <typename Derived> const Derived* derived() const { return std::any_cast<Derived>(&derived_); }
    template <typename Derived> const Derived& keep_derived(Derived derived) {
        return derived_.emplace<Derived>(std::move(derived));
    }

protected:
    // For implementations: the columns were described anew.
    void columns_changed() { derived_.reset(); }

private:
    std::any derived_;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    virtual std::unique_ptr<Statement> prepare(std::string_view sql) = 0;
    virtual bool is_open() const = 0;
    // Whether a failure of this connection was a lost link (ErrorKind::link_lost): the backend remembers
    // it where it raises the failure, and the pool never hands such a connection out again.
    virtual bool link_lost() const = 0;
    virtual void close() = 0;
    // Frees what the connection holds only to be faster (an SQLite page cache); it stays usable.
    virtual void release_memory() {}
    // Limits how long the connection's statements may run, until the limit is lifted (nullopt): a
    // statement still running at `deadline` stops with a db::Error of kind timed_out, and one that would wait
    // for a lock fails at once instead. False when the backend cannot stop a statement in time (a driver call
    // that waits on a server); nothing is limited then.
    virtual bool limit_time(std::optional<timing::Deadline> deadline) {
        (void)deadline;
        return false;
    }
    // Whether the column of a table holds text kept in an order where every value starting with a given
    // ASCII text lies between that text and its successor, so that a range over the column (and an index
    // on it) can narrow a comparison by upper case. Only SQLite says yes: for a column with TEXT affinity
    // and a built-in collation, in a table with rowids.
    virtual bool text_ordered_column(std::string_view table, std::string_view column) {
        (void)table;
        (void)column;
        return false;
    }
};

// The kinds of the backends' codes, for the backends: an SQLite extended result code; an ODBC SQLSTATE
// with the server's error number.
ErrorKind sqlite_error_kind(long extended_code);
ErrorKind odbc_error_kind(std::string_view sqlstate, long native);

// The database failures the backends raised since the process started, by class: an ODBC SQLSTATE's class
// (its first two characters), kSqliteErrorClass for SQLite, kUnknownErrorClass for a state without a class.
// The backends note each failure where they raise it (not a stop by the connection's own time limit);
// noting is a relaxed atomic increment. The process keeps one registry of them (failure_registry), which
// /metrics reads; it is the data layer's only state shared by all its connections.
inline constexpr std::string_view kSqliteErrorClass = "sqlite";
inline constexpr std::string_view kUnknownErrorClass = "unknown";
struct ErrorClassCount {
    std::string error_class;
    std::uint64_t count = 0;
};

class FailureRegistry {
public:
    void note_odbc_error(std::string_view sqlstate) noexcept;
    void note_sqlite_error() noexcept;
    // The classes noted at least once, in the order of their names (SQLSTATE classes, then SQLite's and
    // the unknown one).
    std::vector<ErrorClassCount> counts() const;

private:
    // The SQLSTATE classes (two characters of 0-9 and A-Z), then SQLite's, then those without a class.
    static constexpr std::size_t kStateClasses = 36 * 36;
    std::array<std::atomic<std::uint64_t>, kStateClasses + 2> counts_{};
};

// The process's registry of database failures.
FailureRegistry& failure_registry() noexcept;

} // namespace db
