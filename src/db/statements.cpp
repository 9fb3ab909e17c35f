// Statement texts per dialect; see statements.h.
//
// SQL Server compares text by the database's collation (usually without regard to case), and converts
// a text parameter compared with a number or a date as it would a quoted literal. On SQLite the same
// behaviour comes from the ZUPPER collation, which compares upper-cased text and ignores trailing blanks
// like SQL Server does, while leaving the column's affinity (and so numeric comparison) intact; LIKE
// compares the column through the ZUPPER function, the pattern being upper-cased already.
#include "db/statements.h"

#include <algorithm>

namespace db {

std::string stars_to_percent(std::string pattern) {
    std::replace(pattern.begin(), pattern.end(), '*', '%');
    return pattern;
}

std::string quote_identifier(Dialect dialect, std::string_view name) {
    const char open = dialect == Dialect::SqlServer ? '[' : '"';
    const char close = dialect == Dialect::SqlServer ? ']' : '"';
    std::string quoted(1, open);
    for (const char c : name) {
        if (c == close) quoted += close; // a closing quote inside a name is doubled
        quoted += c;
    }
    quoted += close;
    return quoted;
}

namespace {

void append_condition(std::string& sql, Dialect dialect, const Condition& condition) {
    const auto column = quote_identifier(dialect, condition.column);
    if (dialect == Dialect::SqlServer) {
        sql += column;
        sql += condition.pattern ? " LIKE ?" : " = ?";
    } else if (condition.pattern) {
        sql += "ZUPPER(" + column + ") LIKE ?";
    } else {
        sql += column + " = ? COLLATE ZUPPER";
    }
}

} // namespace

std::string select_statement(Dialect dialect, const Selection& selection,
                             const std::vector<Condition>& conditions) {
    std::string sql = selection.distinct ? "SELECT DISTINCT " : "SELECT ";
    if (dialect == Dialect::SqlServer) sql += "TOP " + std::to_string(kMaxRows) + " ";
    sql += selection.columns + " FROM " + selection.from;
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        sql += i == 0 ? " WHERE " : " AND ";
        append_condition(sql, dialect, conditions[i]);
    }
    if (!selection.order_desc.empty())
        sql += " ORDER BY " + quote_identifier(dialect, selection.order_desc) + " DESC";
    if (dialect == Dialect::SQLite) sql += " LIMIT " + std::to_string(kMaxRows);
    return sql;
}

std::string columns_statement(Dialect dialect, std::string_view table) {
    return dialect == Dialect::SqlServer ? "SELECT TOP 0 * FROM " + quote_identifier(dialect, table)
                                         : "SELECT * FROM " + quote_identifier(dialect, table) + " LIMIT 0";
}

std::string delete_statement(Dialect dialect, std::string_view table, std::string_view key) {
    return "DELETE FROM " + quote_identifier(dialect, table) + " WHERE " + quote_identifier(dialect, key) +
           " = ?";
}

} // namespace db
