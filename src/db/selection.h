// A selection of its own as data: a table inner-joined with others, the columns it selects under their
// names, and the values it computes, each an expression tree built from the operations below. The
// renderer (db/query.h) writes it in a dialect's SQL through that dialect's rules (db/dialect.h), as the
// source a list's query reads its rows from; nothing but the names and constants of a declaration ever
// becomes its text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace db {

// One value of a selection's row: a column, a constant, or an operation on other expressions.
struct Expression {
    enum class Kind {
        column,        // table.name
        loose_column,  // a column named without its table, which the database finds among the joined ones
        integer,       // a number
        text,          // a text constant of single-byte characters
        national_text, // a text constant of Unicode characters
        sum,           // (a + b)
        concatenation, // the parts' texts one after another
        trimmed_end,   // the text without its trailing blanks
        as_text,       // the value as text of at most `length` characters
        when_equal,    // parts[2] where parts[0] = parts[1], else parts[3] if there is one, else null
    };
    Kind kind = Kind::integer;
    std::string_view table = {};
    std::string_view name = {}; // a column's name; a text constant's text
    std::int64_t number = 0;    // an integer; as_text's length
    std::vector<Expression> parts = {};
};

// The operations, as the declarations write them.
namespace sql {
Expression column(std::string_view table, std::string_view name);
// A column the database must find in exactly one of the joined tables, and refuses the selection
// otherwise (never read as a text constant, as SQLite would read a double-quoted name it cannot find).
Expression loose_column(std::string_view name);
Expression integer(std::int64_t value);
Expression text(std::string_view value);
Expression national_text(std::string_view value);
Expression sum(Expression left, Expression right);
Expression concatenation(std::vector<Expression> parts);
Expression trimmed_end(Expression value);
Expression as_text(Expression value, int length);
Expression when_equal(Expression subject, Expression value, Expression then,
                      std::optional<Expression> otherwise = std::nullopt);
} // namespace sql

// INNER JOIN table ON left = right.
struct Join {
    std::string_view table;
    Expression left;
    Expression right;
};

// A selected value and the name it goes by.
struct Selected {
    Expression value;
    std::string_view name;
};

struct Selection {
    std::string_view from;
    std::vector<Join> joins;
    std::vector<Selected> columns; // in the order the rows have them
};

} // namespace db
