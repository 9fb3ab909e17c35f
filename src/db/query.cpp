// The statement renderer; see query.h.
#include "db/query.h"

#include "text/ascii.h"
#include "text/trim.h"
#include "text/upper.h"

#include <algorithm>

namespace db {

namespace sql {

// These builders fill Expression by position: kind, table, name, number, parts. expression() below
// reads the same slots back, so a new kind needs both a builder here and a case there.
Expression column(std::string_view table, std::string_view name) {
    return {Expression::Kind::column, table, name};
}
// Names no table, so it is rendered through the dialect's column_reference instead of as a quoted
// table and name.
Expression loose_column(std::string_view name) {
    return {Expression::Kind::loose_column, {}, name};
}
Expression integer(std::int64_t value) {
    return {Expression::Kind::integer, {}, {}, value};
}
// The constant travels in the name slot. It is written into the statement itself, not bound, so
// expression() doubles the quotes inside it.
Expression text(std::string_view value) {
    return {Expression::Kind::text, {}, value};
}
Expression national_text(std::string_view value) {
    return {Expression::Kind::national_text, {}, value};
}
// Rendered inside its own parentheses, so a sum can stand as an operand of another expression
// without changing how that one groups.
Expression sum(Expression left, Expression right) {
    return {Expression::Kind::sum, {}, {}, 0, {std::move(left), std::move(right)}};
}
// The parts are joined in the order given, with the dialect's operator between them and no
// parentheses around the whole; a single part renders as itself.
Expression concatenation(std::vector<Expression> parts) {
    return {Expression::Kind::concatenation, {}, {}, 0, std::move(parts)};
}
Expression trimmed_end(Expression value) {
    return {Expression::Kind::trimmed_end, {}, {}, 0, {std::move(value)}};
}
// The length travels in the number slot and is cast back to int when the dialect's text_of is
// called.
Expression as_text(Expression value, int length) {
    return {Expression::Kind::as_text, {}, {}, length, {std::move(value)}};
}
// The order of the parts is fixed: subject, value, result, then the optional other result. Their
// count alone tells expression() whether to write ELSE; with three parts the SQL CASE yields NULL
// when the two sides differ.
Expression when_equal(Expression subject, Expression value, Expression then,
                      std::optional<Expression> otherwise) {
    Expression e{
        Expression::Kind::when_equal, {}, {}, 0, {std::move(subject), std::move(value), std::move(then)}};
    if (otherwise) e.parts.push_back(std::move(*otherwise));
    return e;
}

} // namespace sql

// Gives the index of the column, adding it on first use. Name and kind must both agree, so one
// name wanted under two kinds takes two entries. Nodes keep these indexes, so entries may be
// appended but not removed or reordered.
std::size_t Conditions::column(const FilterColumn& wanted) {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == wanted.name && columns[i].kind == wanted.kind) return i;
    columns.push_back(wanted);
    return columns.size() - 1;
}

// Only stores the node. It takes part in the statement once its index is put into `all`, as
// must_equal and must_match do, or among the children of a node reached from there.
std::size_t Conditions::add(Node node) {
    nodes.push_back(std::move(node));
    return nodes.size() - 1;
}

// An empty range_prefix means no range. Otherwise it must be a prefix every matching value starts
// with in exactly these bytes, ending in an ASCII character below DEL, because equals() raises
// that last character by one to find the range's end.
void Conditions::must_equal(std::string_view name, std::string value, std::string range_prefix) {
    Node node{NodeKind::equals, {}, column({std::string(name), TypeKind::unknown}),
              Op::eq,           {}, std::move(range_prefix)};
    node.values.push_back({LiteralKind::text, 0, std::move(value), {}});
    all.push_back(add(std::move(node)));
}

// The pattern goes to LIKE as it stands: a % or _ in it is a wildcard, unlike the values of
// starts_with and contains, which are escaped. No range prefix is set, so this condition alone
// never makes a list go through row ids.
void Conditions::must_match(std::string_view name, std::string pattern) {
    Node node{NodeKind::matches, {}, column({std::string(name), TypeKind::unknown}), Op::eq, {}, {}};
    node.values.push_back({LiteralKind::text, 0, std::move(pattern), {}});
    all.push_back(add(std::move(node)));
}

// The leading part of a value that reads the same in either case, for use as a range prefix. It
// stops at the first letter, since a letter's two cases sort in different places, and at NUL, DEL
// or a non-ASCII byte. "2024-AB7" gives "2024-"; "Ab7" gives an empty string, and so no range.
std::string caseless_prefix(std::string_view value) {
    value = text::trim_end(value, text::kPadding);
    // Where char is signed, bytes from 0x80 up are negative and would slip past the comparison
    // with 0x7F without this cast.
    const auto end = std::find_if(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte == 0 || byte >= 0x7F || text::is_ascii_letter(c);
    });
    return std::string(value.begin(), end);
}

// Every star is replaced and nothing else is touched, so a % or _ already in the pattern stays a
// wildcard: "ab*_" becomes "ab%_".
std::string stars_to_percent(std::string pattern) {
    std::replace(pattern.begin(), pattern.end(), '*', '%');
    return pattern;
}

namespace {

// A text constant's characters between its quotes: a quote inside it doubled.
std::string text_in_quotes_body(std::string_view text) {
    std::string body;
    for (const char c : text) {
        if (c == '\'') body += '\'';
        body += c;
    }
    return body;
}

// A pattern's characters that LIKE would read as wildcards, and the escape itself, escaped.
std::string escape_like(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        // The bracket is here because SQL Server's LIKE reads it as the start of a character set.
        // The backslash works only together with the ESCAPE clause that the starts_with and
        // contains case writes. "5%_a" becomes "5\%\_a".
        if (c == '%' || c == '_' || c == '[' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The kinds compared as text, and so without regard to case.
bool compared_as_text(TypeKind kind) {
    // An unknown kind counts as text, so a column whose type was not established still gets the
    // caseless comparison.
    return kind == TypeKind::text || kind == TypeKind::fixed_text || kind == TypeKind::guid ||
           kind == TypeKind::unknown;
}

// Writes the conditions' nodes depth-first, each node's parts in turn; the tree is as deep as the filter
// nests, at most.
class ConditionWriter {
public:
    // Holds references only, so all four arguments must outlive the writer. It appends to both
    // outputs, and the rule throughout is that a value is appended in the same order as its marker
    // is written: bind() pairs them by position alone.
    ConditionWriter(const SqlDialect& rules, const Conditions& where, std::string& sql,
                    std::vector<Binding>& values)
        : rules_(rules), where_(where), sql_(sql), values_(values) {}

    // Writes nothing when there are no conditions, so the caller decides whether WHERE is needed.
    // The bare AND is enough, as an OR can only come from a node that has put itself in
    // parentheses.
    void all() {
        for (std::size_t i = 0; i < where_.all.size(); ++i) {
            if (i > 0) sql_ += " AND ";
            node(where_.all[i]);
        }
    }

private:
    std::string column(const Node& node) const { return rules_.quote(where_.columns[node.column].name); }
    // The column as a comparison with a value reads it: a date-time as an instant.
    std::string compared(const Node& node) const {
        return where_.columns[node.column].kind == TypeKind::date_time ? rules_.instant_operand(column(node))
                                                                       : column(node);
    }

    // The marker for one value, its value appended.
    std::string_view marker(const Literal& literal, TypeKind kind) {
        Binding value;
        switch (literal.kind) {
        case LiteralKind::integer:
        case LiteralKind::boolean:
            // Booleans are bound as integers too, from the same field of the literal.
            value.is_integer = true;
            value.integer = literal.integer;
            break;
        case LiteralKind::date:
            // A date compared with a date-time is its midnight, written as the date-times are.
            value.text =
                kind == TypeKind::date_time ? rules_.date_time(literal.text, "00:00:00") : literal.text;
            break;
        case LiteralKind::date_time:
            value.text = rules_.date_time(literal.text, literal.time);
            break;
        // Everything else is bound as text, decimals included; for those the dialect supplies the
        // marker below, so that it can have the text read as a number.
        default:
            value.text = literal.text;
            break;
        }
        values_.push_back(std::move(value));
        return literal.kind == LiteralKind::decimal ? rules_.decimal_marker() : "?";
    }

    void text_value(std::string text) { values_.push_back(Binding{false, 0, std::move(text)}); }

    // The name=value filters stand bare, as their own conjuncts; every node of a client's filter is
    // parenthesised.
    void node(std::size_t index) {
        // The reference stays valid through the recursion because the conditions are const while
        // they are written.
        const auto& node = where_.nodes[index];
        // Both kinds return before the opening parenthesis is written; the closing one at the end
        // would otherwise have no partner.
        if (node.kind == NodeKind::equals) return equals(node);
        if (node.kind == NodeKind::matches) {
            sql_ += rules_.like_operand(column(node)) + " LIKE ?";
            return text_value(node.values.front().text);
        }
        sql_ += '(';
        switch (node.kind) {
        case NodeKind::all_of:
        case NodeKind::any_of:
            for (std::size_t i = 0; i < node.children.size(); ++i) {
                if (i > 0) sql_ += node.kind == NodeKind::all_of ? " AND " : " OR ";
                // The local reference `node` hides the method of that name, hence `this->`. Two
                // comparisons under any_of come out as ((a = ?) OR (b > ?)), with each name
                // quoted.
                this->node(node.children[i]);
            }
            break;
        case NodeKind::negation:
            sql_ += "NOT ";
            this->node(node.children.front());
            break;
        case NodeKind::comparison:
            comparison(node);
            break;
        case NodeKind::in_list: {
            const auto kind = where_.columns[node.column].kind;
            sql_ += compared(node);
            // For a list the caseless suffix is written once, after the column, whereas
            // comparison() puts it after the marker.
            if (compared_as_text(kind)) sql_ += rules_.caseless();
            sql_ += " IN (";
            for (std::size_t i = 0; i < node.values.size(); ++i) {
                if (i > 0) sql_ += ", ";
                sql_ += marker(node.values[i], kind);
            }
            sql_ += ')';
            break;
        }
        case NodeKind::starts_with:
        case NodeKind::contains: {
            const auto& value = node.values.front().text;
            std::string pattern = node.kind == NodeKind::contains ? "%" : "";
            // The value is escaped before the closing % is added and after the opening one was
            // written, so only the client's own characters lose their wildcard meaning. Where the
            // dialect does not upper-case patterns, contains with "5%" binds "%5\%%" and
            // starts_with with "a_b" binds "a\_b%".
            pattern += escape_like(rules_.upper_cases_patterns() ? text::upper_case(value) : value);
            pattern += '%';
            sql_ += rules_.like_operand(column(node)) + " LIKE ? ESCAPE '\\'";
            text_value(std::move(pattern));
            break;
        }
        // Handled before the switch; listed so that it names every kind.
        case NodeKind::equals:
        case NodeKind::matches:
            break;
        }
        sql_ += ')';
    }

    void comparison(const Node& node) {
        const auto kind = where_.columns[node.column].kind;
        const auto& literal = node.values.front();
        // In SQL a comparison with NULL is never true, so it needs IS NULL or IS NOT NULL. No
        // marker is written and no value appended; every operator other than eq takes the second
        // form.
        if (literal.kind == LiteralKind::null) {
            sql_ += column(node);
            sql_ += node.op == Op::eq ? " IS NULL" : " IS NOT NULL";
            return;
        }
        sql_ += compared(node);
        // Indexed by the numeric value of Op, so the order here must stay that of the enumerators.
        static constexpr const char* operators[] = {" = ", " <> ", " > ", " >= ", " < ", " <= "};
        sql_ += operators[static_cast<int>(node.op)];
        sql_ += marker(literal, kind);
        if (compared_as_text(kind)) sql_ += rules_.caseless();
    }

    // Writes one comparison, or three when there is a range prefix. The values follow in the order
    // of the markers: the value itself, the prefix, the range's end.
    void equals(const Node& node) {
        const auto name = column(node);
        sql_ += name + " = ?";
        sql_ += rules_.caseless();
        text_value(node.values.front().text);
        // Has to come before the range is built: end.back() below needs at least one character.
        if (node.range_prefix.empty()) return;
        // The range holds every row the comparison can match, in the column's own order: an index on the
        // column finds them without reading the table, and the comparison above still decides. Every text
        // starting with the prefix sorts below the prefix with its last character's successor; the prefix
        // is ASCII below DEL, so that successor is ASCII too.
        sql_ += " AND " + name + " >= ? AND " + name + " < ?";
        std::string end = node.range_prefix;
        // For the prefix "2024-" the end is "2024.", as '.' follows '-' in ASCII; for "12" it is
        // "13", which leaves out "13" itself because the upper bound is exclusive.
        end.back() = static_cast<char>(end.back() + 1);
        text_value(node.range_prefix);
        text_value(std::move(end));
    }

    const SqlDialect& rules_;
    const Conditions& where_;
    std::string& sql_;
    std::vector<Binding>& values_;
};

// A selection's expression; its operations nest as deep as the declaration writes them.
std::string expression(const SqlDialect& rules, const Expression& e) {
    using Kind = Expression::Kind;
    std::string out;
    switch (e.kind) {
    case Kind::column:
        return out.append(rules.quote(e.table)).append(".").append(rules.quote(e.name));
    case Kind::loose_column:
        return rules.column_reference(e.name);
    case Kind::integer:
        return std::to_string(e.number);
    case Kind::text:
        // Appended piece by piece: GCC 12 misreports `"'" + std::string&&` (-Wrestrict).
        return out.append("'").append(text_in_quotes_body(e.name)).append("'");
    case Kind::national_text:
        return rules.text_literal(e.name);
    case Kind::sum:
        return out.append("(")
            .append(expression(rules, e.parts[0]))
            .append(" + ")
            .append(expression(rules, e.parts[1]))
            .append(")");
    case Kind::concatenation:
        for (std::size_t i = 0; i < e.parts.size(); ++i) {
            // The operator goes between parts only, so it is skipped before the first.
            if (i > 0) out += rules.concatenation();
            out += expression(rules, e.parts[i]);
        }
        return out;
    case Kind::trimmed_end:
        return out.append("RTRIM(").append(expression(rules, e.parts[0])).append(")");
    case Kind::as_text:
        return rules.text_of(expression(rules, e.parts[0]), static_cast<int>(e.number));
    case Kind::when_equal:
        out.append("CASE WHEN ")
            .append(expression(rules, e.parts[0]))
            .append(" = ")
            .append(expression(rules, e.parts[1]))
            .append(" THEN ")
            .append(expression(rules, e.parts[2]));
        // A fourth part exists only when when_equal was given another result.
        if (e.parts.size() > 3) out.append(" ELSE ").append(expression(rules, e.parts[3]));
        return out.append(" END");
    }
    // Each kind above returns from its own case; this serves a value outside them.
    return out;
}

// Every column gets its declared name as an alias, because the query around this selection refers
// to columns by that name alone. Joins keep their declared order, so a join's condition can refer
// to the tables named before it.
std::string selection(const SqlDialect& rules, const Selection& s) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        if (i > 0) sql += ", ";
        sql.append(expression(rules, s.columns[i].value))
            .append(" AS ")
            .append(rules.quote(s.columns[i].name));
    }
    sql.append(" FROM ").append(rules.quote(s.from));
    for (const auto& join : s.joins)
        sql.append(" INNER JOIN ")
            .append(rules.quote(join.table))
            .append(" ON ")
            .append(expression(rules, join.left))
            .append(" = ")
            .append(expression(rules, join.right));
    return sql;
}

// The quoted table, or the selection of its own with the table's name as its alias.
std::string plain_source(const SqlDialect& rules, const Query& query) {
    auto name = rules.quote(query.table);
    // Without a selection the table is read directly. In both forms the source answers to the
    // table's name, so the rest of the statement need not know which one it got.
    if (query.selection == nullptr) return name;
    std::string source;
    source.append("(").append(selection(rules, *query.selection)).append(") AS ").append(name);
    return source;
}

// Distinct::whole_rows drops duplicates here, over all columns and before any condition is
// applied. Distinct::rows is left to the callers, which apply DISTINCT to the listed columns only.
std::string source(const SqlDialect& rules, const Query& query) {
    auto source = plain_source(rules, query);
    if (query.distinct != Distinct::whole_rows) return source;
    return "(SELECT DISTINCT * FROM " + source + ") AS " + rules.quote(query.table);
}

std::string column_list(const SqlDialect& rules, const Query& query) {
    if (query.columns.empty()) return "*";
    std::size_t size = 0;
    // An estimate for each name: two quote characters and the ", " between names. Should quoting
    // need more, the string simply grows.
    for (const auto& column : query.columns)
        size += column.size() + 4;
    std::string list;
    list.reserve(size);
    for (const auto& column : query.columns) {
        if (!list.empty()) list += ", ";
        rules.append_quoted(list, column);
    }
    return list;
}

void append_conditions(std::string& sql, const SqlDialect& rules, const Query& query,
                       std::vector<Binding>& values) {
    if (query.where.empty()) return;
    sql += " WHERE ";
    ConditionWriter(rules, query.where, sql, values).all();
}

// The rows after the continuation's values: after the first column's value, or level with it and after the
// rest's, and so on; the last column tells rows apart. For one column, "after" is: greater (ascending) or
// less or null (descending, where nulls come last); after a null, any value (ascending) or nothing
// (descending). "Level" is equal, or null for a null. Text compares as the column is ordered.
class ContinuationWriter {
public:
    // Dereferences query.after, so it must hold a value; append_continuation makes sure of that
    // and of one entry for each ordered column.
    ContinuationWriter(const SqlDialect& rules, const Query& query, std::string& sql,
                       std::vector<Binding>& values)
        : rules_(rules), order_(query.order), after_(*query.after), sql_(sql), values_(values) {}

    // The outer parentheses keep the OR inside from mixing with an AND before it. Ordered by a,
    // then b, both ascending, after the values 5 and 7, this writes (a > ? OR (a = ? AND (b > ?)))
    // and appends 5, 5, 7.
    void write() {
        sql_ += '(';
        after(0);
        sql_ += ')';
    }

private:
    // The rows after the values from column `i` on.
    void after(std::size_t i) {
        const bool last = i + 1 == order_.size();
        // Besides answering, this call writes the condition, so it must come before the OR. When
        // it writes nothing, the part for equal values stands alone: a descending after a null,
        // then b ascending after 7, gives ((a IS NULL AND (b > ?))).
        const bool beyond = after_one(i);
        if (last) {
            // Nothing can follow a null in a descending last column. An always-false condition
            // keeps the statement valid and the answer empty.
            if (!beyond) sql_ += "1 = 0";
            return;
        }
        if (beyond) sql_ += " OR ";
        sql_ += '(';
        level(i);
        sql_ += " AND (";
        after(i + 1);
        sql_ += "))";
    }

    // Writes the rows after the value of column `i` alone; false when none can be (after a null, descending).
    bool after_one(std::size_t i) {
        const auto& order = order_[i];
        const auto name = rules_.quote(order.column);
        // Ascending order counts nulls as first, so every row with a value comes after one
        // without.
        if (!after_[i]) {
            if (order.descending) return false;
            sql_ += name + " IS NOT NULL";
            return true;
        }
        // The parentheses hold the pair (a < ? OR a IS NULL) together as a single condition.
        if (order.descending) sql_ += '(';
        sql_ += name + (order.descending ? " < " : " > ") + marker(i);
        if (order.caseless) sql_ += rules_.caseless();
        if (order.descending) sql_ += " OR " + name + " IS NULL)";
        return true;
    }

    // Writes the tie on column `i` that lets the next column decide. Its value is appended a
    // second time here, after the one from after_one, because each marker needs its own.
    void level(std::size_t i) {
        const auto& order = order_[i];
        const auto name = rules_.quote(order.column);
        if (!after_[i]) {
            sql_ += name + " IS NULL";
            return;
        }
        sql_ += name + " = " + marker(i);
        if (order.caseless) sql_ += rules_.caseless();
    }

    std::string marker(std::size_t i) {
        // A copy, since a date-time is rewritten in the dialect's form for rows while the query
        // stays as it was. The entry must not be null; both callers test for that first.
        auto value = *after_[i];
        if (!value.is_integer && order_[i].kind == TypeKind::date_time)
            value.text = rules_.row_date_time(value.text);
        values_.push_back(std::move(value));
        return "?";
    }

    const SqlDialect& rules_;
    const std::vector<Ordering>& order_;
    const std::vector<std::optional<Binding>>& after_;
    std::string& sql_;
    std::vector<Binding>& values_;
};

void append_continuation(std::string& sql, const SqlDialect& rules, const Query& query,
                         std::vector<Binding>& values) {
    if (!query.after) return;
    // A missing or surplus value would make the writer read past the end or compare against the
    // wrong column. An empty order is refused too, as there would be nothing to continue along.
    if (query.after->size() != query.order.size() || query.order.empty())
        throw Error("a continuation needs one value for each column of a list's order");
    // Must run after append_conditions, which writes WHERE under the same test; the two have to
    // agree on who writes it.
    sql += query.where.empty() ? " WHERE " : " AND ";
    ContinuationWriter(rules, query, sql, values).write();
}

void append_order(std::string& sql, const SqlDialect& rules, const Query& query) {
    for (std::size_t i = 0; i < query.order.size(); ++i) {
        const auto& order = query.order[i];
        sql += i == 0 ? " ORDER BY " : ", ";
        sql += rules.quote(order.column);
        // The continuation's comparisons carry the same suffix. If order and comparison treated
        // case differently, a following page could skip or repeat rows.
        if (order.caseless) sql += rules.caseless();
        if (order.descending) sql += " DESC";
    }
}

bool narrowed_by_range(const Conditions& where) {
    return std::any_of(where.nodes.begin(), where.nodes.end(),
                       [](const Node& node) { return !node.range_prefix.empty(); });
}

} // namespace

// Returns the conditions without the word WHERE, and an empty string when there are none. Values
// are added after those already in the vector, so the text must also be placed after the markers
// they belong to.
std::string render_conditions(Dialect dialect, const Conditions& where, std::vector<Binding>& values) {
    std::string sql;
    ConditionWriter(sql_dialect(dialect), where, sql, values).all();
    return sql;
}

// Builds the statement strictly from left to right, since the values must be collected in the
// order of their markers: conditions, continuation, then page.
Rendered render_select(Dialect dialect, const Query& query) {
    const auto& rules = sql_dialect(dialect);
    Rendered out;
    auto& sql = out.sql;
    sql = query.distinct == Distinct::rows ? "SELECT DISTINCT " : "SELECT ";
    // Without a page the list is capped at kMaxRows. The cap is offered to the dialect in two
    // places, here after SELECT and through limit() at the end.
    if (!query.page) sql += rules.top(kMaxRows);
    const std::string columns = column_list(rules, query);
    // Room for the conditions and the rest, so that a list of many columns is not copied as it grows.
    sql.reserve(sql.size() + columns.size() + 512);
    sql += columns;
    sql += " FROM ";
    const std::string from = source(rules, query);
    sql += from;
    // Rows found through an index come in its order; they are put back in the table's own order, so that
    // a list reads the same whichever way its rows were found. The conditions pick row ids, and the rows
    // are read in their order: no sort carries all the columns of a wide row.
    const bool in_storage_order = !query.page && query.order.empty() && narrowed_by_range(query.where) &&
                                  !rules.row_id().empty() && !query.where.empty();
    // The result has the shape SELECT columns FROM t WHERE id IN (SELECT id FROM t WHERE
    // conditions), where id is the dialect's row id. The conditions appended next land in the
    // inner query, and the parenthesis is closed right after them. A continuation never joins this
    // form: it needs an order, and this form requires that there is none.
    if (in_storage_order) {
        sql.append(" WHERE ").append(rules.row_id()).append(" IN (SELECT ").append(rules.row_id());
        sql.append(" FROM ").append(from);
    }
    append_conditions(sql, rules, query, out.values);
    if (in_storage_order) sql += ')';
    append_continuation(sql, rules, query, out.values);
    append_order(sql, rules, query);
    // A page brings its own count, so this branch returns before limit(), just as top() was left
    // out above. The dialect decides which of offset and count its markers take first.
    if (query.page) {
        sql += rules.page(!query.order.empty());
        for (const auto value : rules.page_values(query.page->offset, query.page->count))
            out.values.push_back(Binding{true, value, {}});
        return out;
    }
    if (in_storage_order) sql += rules.storage_order();
    sql += rules.limit(kMaxRows);
    return out;
}

// Counts the rows of the whole list: page, order, continuation and the kMaxRows cap play no part.
Rendered render_count(Dialect dialect, const Query& query) {
    const auto& rules = sql_dialect(dialect);
    Rendered out;
    auto& sql = out.sql;
    sql = "SELECT COUNT(*) FROM ";
    if (query.distinct == Distinct::rows) {
        // The DISTINCT has to run in an inner query so that the count sees the rows left after
        // duplicates are dropped.
        sql += "(SELECT DISTINCT " + column_list(rules, query) + " FROM " + source(rules, query);
        append_conditions(sql, rules, query, out.values);
        sql += ") AS counted";
    } else {
        sql += source(rules, query);
        append_conditions(sql, rules, query, out.values);
    }
    return out;
}

// Conditions, order and DISTINCT do not change which columns a source has, so only the plain
// source is used and no values need binding.
std::string render_columns(Dialect dialect, const Query& query) {
    const auto& rules = sql_dialect(dialect);
    return rules.empty_selection(plain_source(rules, query));
}

Rendered render_delete(Dialect dialect, std::string_view table, std::string_view key, std::int64_t value) {
    const auto& rules = sql_dialect(dialect);
    return {"DELETE FROM " + rules.quote(table) + " WHERE " + rules.quote(key) + " = ?", {{true, value, {}}}};
}

namespace {

// "[a], [b]", each name under `prefix` (the dialect's reference to a changed row, or nothing).
std::string name_list(const SqlDialect& rules, const std::vector<std::string>& names,
                      std::string_view prefix) {
    // No names give an empty string, which is what output_before and output_after then receive.
    // With the prefix "p." and bracket quoting, a and b give "p.[a], p.[b]".
    std::string list;
    for (const auto& name : names) {
        if (!list.empty()) list += ", ";
        list.append(prefix).append(rules.quote(name));
    }
    return list;
}

// Appends the key's value at the moment its marker is written, so it must be called where the text
// goes into the statement, after any earlier markers.
std::string key_condition(const SqlDialect& rules, const Write& write, std::vector<Binding>& values) {
    values.push_back(write.key_value);
    return " WHERE " + rules.quote(write.key) + " = ?";
}

} // namespace

Rendered render_insert(Dialect dialect, const Write& write) {
    const auto& rules = sql_dialect(dialect);
    Rendered out;
    std::vector<std::string> names;
    std::string markers;
    // Names, markers and values grow together in one pass, which keeps the three lists in the same
    // order.
    for (const auto& [name, value] : write.values) {
        names.push_back(name);
        markers += markers.empty() ? "?" : ", ?";
        out.values.push_back(value);
    }
    const auto answered = name_list(rules, write.answered, rules.changed_row());
    out.sql = "INSERT INTO " + rules.quote(write.table);
    // With no values the column list is left out and DEFAULT VALUES takes the place of the marker
    // list, so the row is made of the table's defaults.
    if (!names.empty()) out.sql.append(" (").append(name_list(rules, names, {})).append(")");
    // The answered columns can be asked for in two places, before VALUES, where an OUTPUT clause
    // stands, or at the end, where RETURNING does; the dialect fills in what it needs.
    out.sql += rules.output_before(answered);
    out.sql += names.empty() ? std::string(" DEFAULT VALUES") : " VALUES (" + markers + ")";
    out.sql += rules.output_after(answered);
    return out;
}

// The SET markers come before the key's, so with two values the key is the third binding.
Rendered render_update(Dialect dialect, const Write& write) {
    const auto& rules = sql_dialect(dialect);
    Rendered out;
    out.sql = "UPDATE " + rules.quote(write.table) + " SET ";
    for (std::size_t i = 0; i < write.values.size(); ++i) {
        if (i > 0) out.sql += ", ";
        out.sql.append(rules.quote(write.values[i].first)).append(" = ?");
        out.values.push_back(write.values[i].second);
    }
    const auto answered = name_list(rules, write.answered, rules.changed_row());
    out.sql += rules.output_before(answered);
    out.sql += key_condition(rules, write, out.values);
    out.sql += rules.output_after(answered);
    return out;
}

// Uses only the table, the answered columns and the key of `row`; its values are ignored.
Rendered render_select_row(Dialect dialect, const Write& row, bool for_update) {
    const auto& rules = sql_dialect(dialect);
    Rendered out;
    out.sql = "SELECT " + name_list(rules, row.answered, {}) + " FROM " + rules.quote(row.table);
    // The lock text goes between the table name and WHERE, the position of a table hint.
    if (for_update) out.sql += rules.row_lock();
    out.sql += key_condition(rules, row, out.values);
    return out;
}

void bind(Statement& statement, const std::vector<Binding>& values) {
    // Markers are numbered from 1, hence the increment before each use. The values must be in the
    // order the renderer wrote their markers.
    int index = 0;
    for (const auto& value : values) {
        // Tested first, so a null is bound as null whatever its other fields hold.
        if (value.is_null) {
            statement.bind_null(++index);
        } else if (value.is_integer) {
            statement.bind_int(++index, value.integer);
        } else {
            statement.bind_text(++index, value.text);
        }
    }
}

} // namespace db
