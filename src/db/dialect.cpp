// The two dialects' rules; see dialect.h. Texts are appended piece by piece: GCC 12 misreports
// `"literal" + std::string&&` (-Wrestrict).
#include "db/dialect.h"

#include <algorithm>

namespace db {
namespace {

// The digits of a second in SQLite's comparable form of a date-time (ZINSTANT): SQL Server's finest.
constexpr std::size_t kInstantFractionDigits = 7;

void append_quoted(std::string& out, std::string_view name, char open, char close) {
    out += open;
    // Runs without a closing quote are copied whole.
    for (auto at = name.find(close); at != std::string_view::npos; at = name.find(close)) {
        out.append(name.data(), at + 1) += close;
        name.remove_prefix(at + 1);
    }
    out.append(name) += close;
}

std::string quoted(std::string_view name, char open, char close) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    append_quoted(quoted, name, open, close);
    return quoted;
}

std::string text_in_quotes(std::string_view text) {
    return quoted(text, '\'', '\'');
}

class SqlServer final : public SqlDialect {
public:
    std::string quote(std::string_view name) const override { return quoted(name, '[', ']'); }
    void append_quoted(std::string& sql, std::string_view name) const override {
        db::append_quoted(sql, name, '[', ']');
    }
    std::string column_reference(std::string_view name) const override { return quote(name); }
    std::string_view caseless() const override { return {}; }
    std::string like_operand(const std::string& column) const override { return column; }
    bool upper_cases_patterns() const override { return false; }
    bool narrows_by_range() const override { return false; }
    std::string top(int rows) const override {
        return std::string("TOP ").append(std::to_string(rows)).append(" ");
    }
    std::string limit(int) const override { return {}; }
    // SQL Server pages only an ordered selection; the order by nothing is its own order.
    std::string_view page(bool ordered) const override {
        return ordered ? " OFFSET ? ROWS FETCH NEXT ? ROWS ONLY"
                       : " ORDER BY (SELECT NULL) OFFSET ? ROWS FETCH NEXT ? ROWS ONLY";
    }
    std::array<std::int64_t, 2> page_values(std::int64_t offset, std::int64_t count) const override {
        return {offset, count};
    }
    std::string_view storage_order() const override { return {}; }
    std::string_view row_id() const override { return {}; }
    // Read the same whatever the session's date format, and converted to the column's own type as a
    // literal would be, so that the comparison is between instants.
    std::string date_time(std::string_view date, std::string_view time) const override {
        return std::string(date) + "T" + std::string(time);
    }
    std::string instant_operand(const std::string& column) const override { return column; }
    // The ISO form with its "T", which SQL Server reads alike whatever the session's date format.
    std::string row_date_time(std::string_view stored) const override {
        std::string value(stored);
        if (const auto blank = value.find(' '); blank != std::string::npos) value[blank] = 'T';
        return value;
    }
    // Compared as text, a decimal would be converted to the column's type (and fail for an integer
    // column, or round for a narrower decimal).
    std::string_view decimal_marker() const override { return "CAST(? AS DECIMAL(38, 19))"; }
    std::string empty_selection(std::string_view source) const override {
        return "SELECT TOP 0 * FROM " + std::string(source);
    }
    // Answered once the login is through.
    std::string_view probe_statement() const override { return "SELECT 1"; }
    std::string_view changed_row() const override { return "INSERTED."; }
    std::string output_before(const std::string& columns) const override {
        return columns.empty() ? std::string() : std::string(" OUTPUT ").append(columns);
    }
    std::string output_after(const std::string&) const override { return {}; }
    std::string_view row_lock() const override { return " WITH (UPDLOCK, HOLDLOCK)"; }
    std::string_view begin_transaction() const override { return "BEGIN TRANSACTION"; }
    std::string_view commit() const override { return "COMMIT TRANSACTION"; }
    std::string_view rollback() const override { return "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"; }
    // The ISO form with a "T" is read the same whatever the session's language and date format.
    std::string stored_date_time(std::string_view date, std::string_view time) const override {
        return std::string(date).append("T").append(time);
    }
    // Per column: name, type, size in characters (-1: max), precision, scale, whether it takes NULL,
    // whether it has a default, whether the table generates it (identity, computed, rowversion), whether
    // it is a rowversion.
    std::string_view table_columns() const override {
        return "SELECT c.name, TYPE_NAME(c.system_type_id), CASE WHEN c.max_length = -1 THEN -1 WHEN "
               "TYPE_NAME(c.system_type_id) IN ('nchar', 'nvarchar') THEN c.max_length / 2 ELSE "
               "c.max_length END, c.precision, c.scale, CONVERT(int, c.is_nullable), CASE WHEN "
               "c.default_object_id <> 0 THEN 1 ELSE 0 END, CASE WHEN c.is_identity = 1 OR c.is_computed "
               "= 1 OR c.system_type_id = 189 THEN 1 ELSE 0 END, CASE WHEN c.system_type_id = 189 THEN 1 "
               "ELSE 0 END FROM sys.columns AS c WHERE c.object_id = OBJECT_ID(?) ORDER BY c.column_id";
    }
    std::string_view concatenation() const override { return " + "; }
    std::string text_of(const std::string& expression, int length) const override {
        return std::string("CONVERT(nvarchar(")
            .append(std::to_string(length))
            .append("), ")
            .append(expression)
            .append(")");
    }
    std::string text_literal(std::string_view text) const override {
        return std::string("N").append(text_in_quotes(text));
    }
};

class Sqlite final : public SqlDialect {
public:
    std::string quote(std::string_view name) const override { return quoted(name, '"', '"'); }
    void append_quoted(std::string& sql, std::string_view name) const override {
        db::append_quoted(sql, name, '"', '"');
    }
    // Brackets quote an identifier in SQLite too, and a bracketed name is always a column reference.
    std::string column_reference(std::string_view name) const override { return quoted(name, '[', ']'); }
    std::string_view caseless() const override { return " COLLATE ZUPPER"; }
    std::string like_operand(const std::string& column) const override { return "ZUPPER(" + column + ")"; }
    bool upper_cases_patterns() const override { return true; }
    bool narrows_by_range() const override { return true; }
    std::string top(int) const override { return {}; }
    std::string limit(int rows) const override { return std::string(" LIMIT ").append(std::to_string(rows)); }
    std::string_view page(bool) const override { return " LIMIT ? OFFSET ?"; }
    std::array<std::int64_t, 2> page_values(std::int64_t offset, std::int64_t count) const override {
        return {count, offset};
    }
    std::string_view storage_order() const override { return " ORDER BY _rowid_"; }
    std::string_view row_id() const override { return "_rowid_"; }
    // SQLite keeps a date-time as text, with as many digits of a second as it was given ("…:20.580",
    // "…:20", "…T07:54"): the column is read through ZINSTANT, which writes any of those forms as
    // "YYYY-MM-DD hh:mm:ss.fffffff", and the value is bound in that same form, so that equal instants
    // are equal texts and later instants greater ones.
    std::string date_time(std::string_view date, std::string_view time) const override {
        std::string instant(date);
        instant.append(" ").append(time);
        if (time.find('.') == std::string_view::npos) instant += '.';
        const auto digits = instant.size() - instant.rfind('.') - 1;
        instant.append(kInstantFractionDigits - std::min(digits, kInstantFractionDigits), '0');
        return instant;
    }
    std::string instant_operand(const std::string& column) const override {
        return std::string("ZINSTANT(").append(column).append(")");
    }
    // The column sorts by its stored text, which the row gave as it is.
    std::string row_date_time(std::string_view stored) const override { return std::string(stored); }
    std::string_view decimal_marker() const override { return "?"; }
    std::string empty_selection(std::string_view source) const override {
        return "SELECT * FROM " + std::string(source) + " LIMIT 0";
    }
    // Reads the schema under the shared lock any list's read takes: a database locked by a writer
    // answers "busy" here as a list would.
    std::string_view probe_statement() const override { return "SELECT count(*) FROM sqlite_master"; }
    std::string_view changed_row() const override { return {}; }
    std::string output_before(const std::string&) const override { return {}; }
    std::string output_after(const std::string& columns) const override {
        return columns.empty() ? std::string() : std::string(" RETURNING ").append(columns);
    }
    std::string_view row_lock() const override { return {}; }
    std::string_view begin_transaction() const override { return "BEGIN IMMEDIATE"; }
    std::string_view commit() const override { return "COMMIT"; }
    std::string_view rollback() const override { return "ROLLBACK"; }
    std::string stored_date_time(std::string_view date, std::string_view time) const override {
        return std::string(date).append(" ").append(time);
    }
    // Per column: name, declared type (as "varchar(40)"), -1, -1, -1 (read from the declared type),
    // whether it takes NULL, whether it has a default, whether the table generates it (the rowid's alias,
    // or a generated column), 0 (SQLite keeps no rowversion of its own).
    std::string_view table_columns() const override {
        return "SELECT name, type, -1, -1, -1, \"notnull\" = 0, dflt_value IS NOT NULL, (pk = 1 AND "
               "upper(type) = 'INTEGER' AND (SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0) = 1) "
               "OR "
               "hidden IN (2, 3), 0 FROM pragma_table_xinfo(?1) ORDER BY cid";
    }
    std::string_view concatenation() const override { return " || "; }
    std::string text_of(const std::string& expression, int length) const override {
        return std::string("SUBSTR(CAST(")
            .append(expression)
            .append(" AS TEXT), 1, ")
            .append(std::to_string(length))
            .append(")");
    }
    std::string text_literal(std::string_view text) const override { return text_in_quotes(text); }
};

} // namespace

const SqlDialect& sql_dialect(Dialect dialect) {
    static const SqlServer sql_server;
    static const Sqlite sqlite;
    if (dialect == Dialect::sqlite) return sqlite;
    return sql_server;
}

} // namespace db
