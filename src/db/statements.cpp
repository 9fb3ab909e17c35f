// Statement texts per dialect; see statements.h.
//
// SQL Server compares text by the database's collation (usually without regard to case), and converts
// a text parameter compared with a number or a date as it would a quoted literal. On SQLite the same
// behaviour comes from the ZUPPER collation, which compares upper-cased text and ignores trailing blanks
// like SQL Server does, while leaving the column's affinity (and so numeric comparison) intact; LIKE
// compares the column through the ZUPPER function, the pattern being upper-cased already.
#include "db/statements.h"

#include "text/ascii.h"
#include "text/trim.h"

#include <algorithm>

namespace db {

std::string stars_to_percent(std::string pattern) {
    std::replace(pattern.begin(), pattern.end(), '*', '%');
    return pattern;
}

std::string caseless_prefix(std::string_view value) {
    value = text::trim_end(value, text::kPadding);
    const auto end = std::find_if(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == 0 || byte >= 0x7F || text::is_ascii_letter(c);
    });
    return std::string(value.begin(), end);
}

int bind_conditions(Statement& statement, const std::vector<Condition>& conditions) {
    int index = 0;
    for (const auto& condition : conditions) {
        statement.bind_text(++index, condition.value);
        if (condition.range_prefix.empty()) continue;
        // Every text starting with the prefix sorts below the prefix with its last character's successor;
        // the prefix is ASCII below DEL, so that successor is ASCII too.
        std::string end = condition.range_prefix;
        end.back() = static_cast<char>(end.back() + 1);
        statement.bind_text(++index, condition.range_prefix);
        statement.bind_text(++index, end);
    }
    return index;
}

void bind_page(Statement& statement, Dialect dialect, int bound, std::int64_t offset, std::int64_t count) {
    // OFFSET ? ROWS FETCH NEXT ? ROWS ONLY on SQL Server; LIMIT ? OFFSET ? on SQLite.
    statement.bind_int(bound + 1, dialect == Dialect::sql_server ? offset : count);
    statement.bind_int(bound + 2, dialect == Dialect::sql_server ? count : offset);
}

std::string quote_identifier(Dialect dialect, std::string_view name) {
    const char open = dialect == Dialect::sql_server ? '[' : '"';
    const char close = dialect == Dialect::sql_server ? ']' : '"';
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
    if (dialect == Dialect::sql_server) {
        sql += column;
        sql += condition.pattern ? " LIKE ?" : " = ?";
    } else if (condition.pattern) {
        sql += "ZUPPER(" + column + ") LIKE ?";
    } else {
        sql += column + " = ? COLLATE ZUPPER";
        // The range holds every row the comparison can match, in the column's own order: an index on the
        // column finds them without reading the table, and the comparison above still decides.
        if (!condition.range_prefix.empty()) sql += " AND " + column + " >= ? AND " + column + " < ?";
    }
}

void append_conditions(std::string& sql, Dialect dialect, const Selection& selection,
                       const std::vector<Condition>& conditions) {
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        sql += i == 0 ? " WHERE " : " AND ";
        append_condition(sql, dialect, conditions[i]);
    }
    if (selection.condition.empty()) return;
    sql += conditions.empty() ? " WHERE " : " AND ";
    sql += selection.condition;
}

std::string page_statement(Dialect dialect, const Selection& selection, const std::vector<Condition>& conditions) {
    std::string sql = selection.distinct ? "SELECT DISTINCT " : "SELECT ";
    sql += selection.columns + " FROM " + selection.from;
    append_conditions(sql, dialect, selection, conditions);
    for (std::size_t i = 0; i < selection.page_order.size(); ++i) {
        const auto& order = selection.page_order[i];
        sql += i == 0 ? " ORDER BY " : ", ";
        sql += quote_identifier(dialect, order.column);
        if (order.caseless && dialect == Dialect::sqlite) sql += " COLLATE ZUPPER";
        if (order.descending) sql += " DESC";
    }
    // SQL Server pages only an ordered selection; the order by nothing is its own order.
    if (selection.page_order.empty() && dialect == Dialect::sql_server) sql += " ORDER BY (SELECT NULL)";
    sql += dialect == Dialect::sql_server ? " OFFSET ? ROWS FETCH NEXT ? ROWS ONLY" : " LIMIT ? OFFSET ?";
    return sql;
}

} // namespace

std::string select_statement(Dialect dialect, const Selection& selection,
                             const std::vector<Condition>& conditions) {
    if (selection.paged) return page_statement(dialect, selection, conditions);
    std::string sql = selection.distinct ? "SELECT DISTINCT " : "SELECT ";
    if (dialect == Dialect::sql_server) sql += "TOP " + std::to_string(kMaxRows) + " ";
    sql += selection.columns + " FROM " + selection.from;
    append_conditions(sql, dialect, selection, conditions);
    if (!selection.order_desc.empty()) {
        sql += " ORDER BY " + quote_identifier(dialect, selection.order_desc) + " DESC";
    } else if (std::any_of(conditions.begin(), conditions.end(),
                           [](const Condition& c) { return !c.range_prefix.empty(); })) {
        // Rows found through an index come in its order; they are put back in the table's own order,
        // the one a scan gives, so that a list reads the same whichever way its rows were found.
        sql += " ORDER BY _rowid_";
    }
    if (dialect == Dialect::sqlite) sql += " LIMIT " + std::to_string(kMaxRows);
    return sql;
}

std::string count_statement(Dialect dialect, const Selection& selection,
                            const std::vector<Condition>& conditions) {
    std::string sql = "SELECT COUNT(*) FROM ";
    if (selection.distinct) {
        sql += "(SELECT DISTINCT " + selection.columns + " FROM " + selection.from;
        append_conditions(sql, dialect, selection, conditions);
        sql += ") AS counted";
    } else {
        sql += selection.from;
        append_conditions(sql, dialect, selection, conditions);
    }
    return sql;
}

std::string columns_statement(Dialect dialect, std::string_view table) {
    return source_columns_statement(dialect, quote_identifier(dialect, table));
}

std::string source_columns_statement(Dialect dialect, std::string_view source) {
    return dialect == Dialect::sql_server ? "SELECT TOP 0 * FROM " + std::string(source)
                                          : "SELECT * FROM " + std::string(source) + " LIMIT 0";
}

std::string delete_statement(Dialect dialect, std::string_view table, std::string_view key) {
    return "DELETE FROM " + quote_identifier(dialect, table) + " WHERE " + quote_identifier(dialect, key) +
           " = ?";
}

} // namespace db
