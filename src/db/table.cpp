// The columns of a table from its database's catalog; see table.h.
#include "db/table.h"

#include "db/dialect.h"
#include "text/ascii.h"

#include <charconv>

namespace db {
namespace {

// Reads the leading integer of the text and ignores what follows it, so "40 char" gives 40.
int number_in(std::string_view text) {
    // from_chars does not skip blanks itself; without this loop the " 2" of "decimal(9, 2)" would
    // read as 0.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    int value = 0;
    // The result is not checked: with no digits, or a number too large for int, value keeps its 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The precision and scale a type has without them written.
void default_precision(TableColumn& column) {
    // A written precision keeps its scale as well: "decimal(9,2)" stays (9,2), while "decimal"
    // goes on to (18,0).
    if (column.precision > 0) return;
    if (column.type == "money") {
        column.precision = 19;
        column.scale = 4;
    } else if (column.type == "smallmoney") {
        column.precision = 10;
        column.scale = 4;
    } else if (column.type == "decimal" || column.type == "numeric") {
        column.precision = 18;
        column.scale = 0;
    } else if (column.type == "datetime2" || column.type == "time") {
        column.scale = 7;
    }
}

} // namespace

void read_declared_type(std::string_view declared, TableColumn& column) {
    const auto open = declared.find('(');
    auto name = declared.substr(0, open);
    // Drops the blank before a parenthesis, so "decimal (9,2)" still matches "decimal" below.
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    column.type = text::ascii_lower(name);
    column.size = 0;
    column.precision = column.scale = 0;
    if (open != std::string_view::npos) {
        auto inside = declared.substr(open + 1);
        // Without a closing parenthesis, find gives npos and the rest of the text is taken.
        inside = inside.substr(0, inside.find(')'));
        const auto comma = inside.find(',');
        const auto first = inside.substr(0, comma);
        const bool max = text::ascii_lower(first).find("max") != std::string::npos;
        if (column.type == "decimal" || column.type == "numeric") {
            column.precision = number_in(first);
            if (comma != std::string_view::npos) column.scale = number_in(inside.substr(comma + 1));
        } else if (column.type == "datetime2" || column.type == "time") {
            column.scale = number_in(first);
            // Marks the scale as written, so that "datetime2(0)" keeps 0 instead of getting the
            // default 7; the marker is cleared before returning.
            column.precision = -1; // given
        } else if (!max) {
            column.size = number_in(first);
        }
    }
    if (column.precision == -1)
        column.precision = 0;
    else
        default_precision(column);
}

std::vector<TableColumn> describe_table(Connection& connection, std::string_view table) {
    const auto& rules = sql_dialect(connection.dialect());
    auto statement = connection.prepare(rules.table_columns());
    statement->bind_text(1, connection.dialect() == Dialect::sql_server ? rules.quote(table) : table);
    std::vector<TableColumn> columns;
    while (statement->step()) {
        TableColumn column;
        column.name = std::string(statement->text(0));
        const auto size = statement->integer(2);
        // Both values at -1 mean that column 1 holds a declared type still to be parsed. A size of
        // -1 alone is an unbounded type, stored below as 0.
        if (size == -1 && statement->integer(3) == -1) {
            read_declared_type(statement->is_null(1) ? std::string_view() : statement->text(1), column);
        } else {
            column.type = text::ascii_lower(statement->text(1));
            column.size = size < 0 ? 0 : static_cast<int>(size);
            column.precision = static_cast<int>(statement->integer(3));
            column.scale = static_cast<int>(statement->integer(4));
            // Other types report no precision, as when read from a declared type; their scale is
            // kept, which datetime2 and time need.
            if (column.type != "decimal" && column.type != "numeric" && column.type != "money" &&
                column.type != "smallmoney")
                column.precision = 0;
        }
        column.nullable = statement->integer(5) != 0;
        column.has_default = statement->integer(6) != 0;
        column.generated = statement->integer(7) != 0;
        column.rowversion = statement->integer(8) != 0;
        columns.push_back(std::move(column));
    }
    return columns;
}

} // namespace db
