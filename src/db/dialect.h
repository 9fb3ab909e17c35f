// What tells the two SQL dialects apart, in one place: how a name is quoted, how text is compared without
// regard to case, how rows are bounded and paged, how values are written for the database to read. The
// statement renderer (db/query.h), the only writer of SQL, writes through these rules alone; statements
// to come (an INSERT answering its new row, OUTPUT on SQL Server and RETURNING on SQLite; an UPDATE by key)
// add their dialect's part here beside the others.
//
// SQL Server compares text by the database's collation (usually without regard to case), and converts a
// text parameter compared with a number or a date as it would a quoted literal. On SQLite the same
// behaviour comes from the ZUPPER collation, which compares upper-cased text and ignores trailing blanks
// like SQL Server does, while leaving the column's affinity (and so numeric comparison) intact; LIKE
// compares the column through the ZUPPER function, the pattern being upper-cased already.
#pragma once

#include "db/connection.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace db {

class SqlDialect {
public:
    virtual ~SqlDialect() = default;

    // The name as a quoted identifier; a closing quote inside it is doubled.
    virtual std::string quote(std::string_view name) const = 0;
    // The same, appended to `sql` (a list of many columns is written without a string per name).
    virtual void append_quoted(std::string& sql, std::string_view name) const = 0;
    // The name quoted so that it can only be read as a column, never as a text constant (SQLite reads a
    // double-quoted name that matches no column as a text).
    virtual std::string column_reference(std::string_view name) const = 0;

    // Written after a text comparison or ordering so that it disregards case (empty where the database's
    // collation does that by itself).
    virtual std::string_view caseless() const = 0;
    // The left side of a LIKE that disregards case, for a quoted column.
    virtual std::string like_operand(const std::string& column) const = 0;
    // Whether a LIKE pattern is upper-cased before it is bound (the column is compared upper-cased).
    virtual bool upper_cases_patterns() const = 0;
    // Whether an equality on a text column may also be bounded to the range of texts that start with the
    // value's caseless prefix (see Connection::text_ordered_column).
    virtual bool narrows_by_range() const = 0;

    // A bound of `rows` written as a literal: the words after SELECT [DISTINCT], and those at the end.
    virtual std::string top(int rows) const = 0;
    virtual std::string limit(int rows) const = 0;
    // The clause that takes a page after the ORDER BY (`ordered`: whether one was written), and the page's
    // two values in the order of its markers.
    virtual std::string_view page(bool ordered) const = 0;
    virtual std::array<std::int64_t, 2> page_values(std::int64_t offset, std::int64_t count) const = 0;
    // The ORDER BY that puts rows found through an index back in the order a scan of the table gives, and
    // the row id it orders by (both empty where rows found through an index are not put back).
    virtual std::string_view storage_order() const = 0;
    virtual std::string_view row_id() const = 0;

    // A date-time value as bound for comparison with a date-time column: `date` "YYYY-MM-DD", `time`
    // "hh:mm:ss[.f]" (at most 7 digits of a fraction).
    virtual std::string date_time(std::string_view date, std::string_view time) const = 0;
    // A date-time as a row gave it ("YYYY-MM-DD hh:mm:ss[.f]"), bound to compare with its column in the
    // order the column sorts by.
    virtual std::string row_date_time(std::string_view stored) const = 0;
    // The side of a comparison that a date-time column stands on, so that it compares as an instant with
    // a value written by date_time (for a quoted column).
    virtual std::string instant_operand(const std::string& column) const = 0;
    // The marker of a decimal value: wide enough for any accepted decimal where the database would
    // otherwise convert the text to the compared column's type.
    virtual std::string_view decimal_marker() const = 0;

    // A statement that yields no row but the metadata of every column of `source` (a quoted table, or a
    // parenthesised query with an alias).
    virtual std::string empty_selection(std::string_view source) const = 0;
    // The cheapest statement that reads from the database: what /ready runs.
    virtual std::string_view probe_statement() const = 0;

    // The parts of a statement that changes rows and answers them: the reference to a changed row's
    // column (before its quoted name), and the clause that answers the listed columns, written before
    // VALUES or WHERE (SQL Server's OUTPUT) or at the end (SQLite's RETURNING); empty where the other
    // applies. The table hint that keeps a row read in a transaction locked against other writers.
    virtual std::string_view changed_row() const = 0;
    virtual std::string output_before(const std::string& columns) const = 0;
    virtual std::string output_after(const std::string& columns) const = 0;
    virtual std::string_view row_lock() const = 0;
    // The statements of a transaction: begun so that it writes (SQLite takes the write lock at once, so
    // that two writers never both read a row and then wait for each other), committed, rolled back.
    virtual std::string_view begin_transaction() const = 0;
    virtual std::string_view commit() const = 0;
    virtual std::string_view rollback() const = 0;
    // A date-time value as stored in a date-time column: `date` "YYYY-MM-DD", `time` "hh:mm:ss[.f]".
    virtual std::string stored_date_time(std::string_view date, std::string_view time) const = 0;
    // The statement describing the columns of a table (bound: the table's name), and the description of
    // the row it is on (db/table.h).
    virtual std::string_view table_columns() const = 0;

    // Operations of a selection's expressions (db/selection.h): text concatenation, an expression as text
    // of at most `length` characters, a Unicode text literal.
    virtual std::string_view concatenation() const = 0;
    virtual std::string text_of(const std::string& expression, int length) const = 0;
    virtual std::string text_literal(std::string_view text) const = 0;
};

// The rules of a dialect; they live as long as the program.
const SqlDialect& sql_dialect(Dialect dialect);

} // namespace db
