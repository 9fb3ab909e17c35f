// The `$filter` parser: its tokens, and the tree it writes; see filter_parser.h.
//
// The parser descends once per level of nesting, and every level (a parenthesis, a `not`) is counted
// against kMaxFilterDepth before it is entered, so no input drives the recursion deeper than that bound;
// `and` and `or` chains are read in a loop into one node each. Everything is linear in the text's length,
// apart from looking a name up in the column list.
#include "resources/filter_parser.h"

#include "resources/texts.h"

#include "text/upper.h"
#include "text/utf8.h"

#include <charconv>
#include <chrono>

namespace resources {
namespace {

// The filter's refusal, which names the option.
BadOption refusal(const std::string& what) {
    return BadOption(std::string(texts::kFilterOption) + ": " + what);
}

} // namespace

using db::FilterColumn;
using db::Literal;
using db::LiteralKind;
using db::Node;
using db::NodeKind;
using db::Op;
using db::TypeKind;

namespace {

// The longest piece of the filter quoted in a message.
constexpr std::size_t kMaxQuotedBytes = 64;
// The most digits a decimal may have on either side of its point: what DECIMAL(38, 19) holds.
constexpr std::size_t kMaxDecimalDigits = 19;
// The most digits of a seconds fraction: SQL Server's finest date-time.
constexpr std::size_t kMaxFractionDigits = 7;

// Plain range tests are used instead of std::isdigit, which depends on the locale and is undefined
// for the negative char values that UTF-8 bytes can have.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Letters, digits, '_' and every byte of a multi-byte UTF-8 character: what a name is made of.
bool is_name_char(char c) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there, and the
    // test against 0x80 would never hold.
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// A line break is not a blank here, so outside a quoted text it is refused as an unexpected
// character.
bool is_space(char c) {
    return c == ' ' || c == '\t';
}

// Whether a value may end at `at`: the end, a blank, a parenthesis or a comma follows.
bool ends_value(std::string_view text, std::size_t at) {
    return at >= text.size() || is_space(text[at]) || text[at] == ')' || text[at] == ',' || text[at] == '(';
}

// `length` hex digits at `at`.
bool hex_run(std::string_view text, std::size_t at, std::size_t length) {
    // The length is tested first, so the loop never reads past the end and a run cut short by the
    // end of the text is a plain false.
    if (at + length > text.size()) return false;
    for (std::size_t i = at; i < at + length; ++i)
        if (!is_hex_digit(text[i])) return false;
    return true;
}

// Tests 36 characters from `at`: hex groups of 8, 4, 4, 4 and 12 with hyphens at 8, 13, 18 and 23.
// What follows them is not looked at, so a caller has to check the total length or call
// ends_value.
bool is_guid_at(std::string_view text, std::size_t at) {
    constexpr std::size_t groups[] = {8, 4, 4, 4, 12};
    for (std::size_t g = 0; g < 5; ++g) {
        if (!hex_run(text, at, groups[g])) return false;
        at += groups[g];
        if (g < 4) {
            if (at >= text.size() || text[at] != '-') return false;
            ++at;
        }
    }
    return true;
}

// A GUID bare or in braces, as the lists write it.
bool is_braced_guid_at(std::string_view text, std::size_t at) {
    // The braces stand at offsets 0 and 37 around the 36 characters of the GUID. The length test
    // comes first because the indexing after it relies on it.
    return at + 38 <= text.size() && text[at] == '{' && is_guid_at(text, at + 1) && text[at + 37] == '}';
}

// The whole text has to be the GUID, unlike the `_at` tests, which accept one with more text
// behind it.
bool is_guid(std::string_view text) {
    return (text.size() == 36 && is_guid_at(text, 0)) || (text.size() == 38 && is_braced_guid_at(text, 0));
}

// A GUID's text without its braces.
std::string bare_guid(std::string_view text) {
    // Expects a text that is_guid accepted: the length alone decides whether there are braces to
    // strip.
    return std::string(text.size() == 38 ? text.substr(1, 36) : text);
}

// `count` digits at `at` as a number, or -1.
int digits_at(std::string_view text, std::size_t at, std::size_t count) {
    // Running past the end gives -1 as a non-digit does, so date parsing can probe fixed positions
    // without testing the length each time. Signs and blanks are refused too. Callers ask for at
    // most four digits, so the int cannot overflow.
    if (at + count > text.size()) return -1;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!is_digit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Writes the last two decimal digits and drops higher ones, so the value has to be below 100 to
// come out whole: 7 gives "07".
std::string two_digits(unsigned value) {
    return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The year is written as two pairs to keep its leading zeros: 2024 gives "20" and "24", the year 7
// gives "00" and "07". This holds for the years 1 to 9999, to which read_date limits its dates.
std::string date_text(const std::chrono::year_month_day& date) {
    const auto year = static_cast<unsigned>(static_cast<int>(date.year()));
    return two_digits(year / 100) + two_digits(year % 100) + "-" + two_digits(unsigned(date.month())) + "-" +
           two_digits(unsigned(date.day()));
}

// Keywords, functions, true, false and null all arrive as `name`; the parser tells them apart by
// text and position. `value` covers quoted texts, GUIDs, numbers and dates.
enum class TokenKind { name, value, open, close, comma, end };

// The text is a view into the filter, so a token is cheap to copy but must not outlive it. A
// quoted text keeps its quotes, by which read_value recognises it. The offset counts bytes;
// where() turns it into characters.
struct Token {
    TokenKind kind = TokenKind::end;
    std::size_t offset = 0;
    std::string_view text; // as written
};

} // namespace

// A recursive descent parser with one token of lookahead. Each parse method starts with token_ on
// the first token of its part and leaves it on the first token after that part. It returns the
// index of the node it built, with the children added before their parent. An object serves one
// parse, as pos_ and terms_ are not reset.
class FilterParser {
public:
    // The text, the column list and the tree are all held by view or reference, so they have to
    // outlive the parser.
    FilterParser(std::string_view text, const std::vector<FilterColumn>& columns, db::Conditions& tree)
        : text_(text), columns_(columns), filter_(tree) {}

    std::size_t parse() {
        // The size is tested before anything reads the text, which bounds the work of all later
        // steps.
        if (text_.size() > kMaxFilterBytes)
            throw refusal("the filter is longer than " + std::to_string(kMaxFilterBytes) + " bytes");
        // Later steps rely on well-formed UTF-8: decoding an unexpected character, counting
        // characters in where() and cutting a name in quoted().
        if (!text::is_valid_utf8(text_)) throw refusal("the filter is not valid UTF-8");
        // No database takes a NUL inside a text, and no other part of a filter can hold one.
        if (const auto nul = text_.find('\0'); nul != std::string_view::npos)
            fail("the filter holds a NUL character", nul, "");
        next();
        if (token_.kind == TokenKind::end) throw refusal("the filter is empty");
        const auto root = parse_any_of(0);
        // The grammar stops at the first token it cannot use. Without this test the rest would be
        // dropped silently, as the second parenthesis in `(Id eq 1))`.
        if (token_.kind != TokenKind::end) fail("unexpected " + describe(token_), token_);
        return root;
    }

private:
    // ---- tokens

    void next() {
        // Kept for the message of read_value: `Id eq` with nothing behind it gives: expected a
        // value after "eq" at the end.
        previous_ = token_;
        while (pos_ < text_.size() && is_space(text_[pos_]))
            ++pos_;
        // Set before the token is read, so that the end of the text needs no more work and the
        // refusal of an unexpected character already has its offset.
        token_ = Token{TokenKind::end, pos_, {}};
        if (pos_ >= text_.size()) return;
        const std::size_t start = pos_;
        const char c = text_[pos_];
        if (c == '(' || c == ')' || c == ',') {
            token_.kind = c == '(' ? TokenKind::open : c == ')' ? TokenKind::close : TokenKind::comma;
            ++pos_;
        } else if (c == '\'') {
            token_.kind = TokenKind::value;
            // A doubled quote is stepped over as a pair, so 'It''s' is one token. The token keeps
            // both quotes; read_value makes one of them.
            for (++pos_;; ++pos_) {
                if (pos_ >= text_.size()) fail("the text value starting", start, " has no closing quote");
                if (text_[pos_] != '\'') continue;
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
                    ++pos_;
                    continue;
                }
                ++pos_;
                break;
            }
        } else if (is_guid_at(text_, pos_) || is_braced_guid_at(text_, pos_)) {
            token_.kind = TokenKind::value;
            // GUIDs are tried before numbers and names, because one may start with a digit or with
            // a letter from a to f and would otherwise be taken for either.
            pos_ += c == '{' ? 38 : 36;
            if (!ends_value(text_, pos_)) fail("the GUID", start, " is followed by something unexpected");
        } else if (is_digit(c) || c == '-') {
            token_.kind = TokenKind::value;
            ++pos_;
            // The whole run of what a number, date or time is made of; read_value decides what it is.
            while (pos_ < text_.size() && (is_name_char(text_[pos_]) || text_[pos_] == '-' ||
                                           text_[pos_] == '+' || text_[pos_] == ':' || text_[pos_] == '.'))
                ++pos_;
        } else if (is_name_char(c)) {
            token_.kind = TokenKind::name;
            while (pos_ < text_.size() && is_name_char(text_[pos_]))
                ++pos_;
        } else {
            // The whole character is quoted, not its first byte, so the message stays valid UTF-8.
            const auto length = text::decode(text_.substr(pos_)).length;
            fail("unexpected \"" + std::string(text_.substr(pos_, length)) + "\"", token_);
        }
        token_.text = text_.substr(start, pos_ - start);
    }

    bool at_keyword(std::string_view word) const {
        // Keywords match in lower case only, so `AND` is not one. A quoted 'and' is a value token
        // and is never mistaken for a keyword.
        return token_.kind == TokenKind::name && token_.text == word;
    }

    // ---- messages

    // "at character N" (counting characters from 1), or "at the end".
    std::string where(std::size_t offset) const {
        if (offset >= text_.size()) return "at the end";
        std::size_t characters = 1;
        // Continuation bytes (10xxxxxx) are not counted. In `é eq 1` the operator is at byte 3,
        // but é takes two bytes, so the message says character 3.
        for (std::size_t i = 0; i < offset; ++i)
            if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++characters;
        return "at character " + std::to_string(characters);
    }

    // A name in double quotes, cut at a character's start if it is long.
    static std::string quoted(std::string_view name) {
        std::string out(1, '"');
        if (name.size() <= kMaxQuotedBytes) {
            out.append(name);
        } else {
            std::size_t cut = kMaxQuotedBytes;
            // name[cut] is the first byte left out. While it is a continuation byte the cut would
            // split a character, so it moves back to that character's start.
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
                --cut;
            out.append(name.substr(0, cut));
            out.append("...");
        }
        out += '"';
        return out;
    }

    // How a token is named in a message: names and punctuation as written, a value never.
    static std::string describe(const Token& token) {
        switch (token.kind) {
        case TokenKind::value:
            return "value";
        case TokenKind::end:
            return "end of the filter";
        default:
            return quoted(token.text);
        }
    }

    [[noreturn]] void fail(const std::string& message, const Token& token) const {
        throw refusal(message + " " + where(token.offset));
    }
    // Puts the position in the middle of the sentence, as in: the text value starting at character
    // 9 has no closing quote.
    [[noreturn]] void fail(const std::string& what, std::size_t offset, const std::string& rest) const {
        throw refusal(what + " " + where(offset) + rest);
    }

    // ---- the tree

    std::size_t add(Node node) { return filter_.add(std::move(node)); }

    // Counts one for each comparison, function call and list value over the whole filter: `Id in
    // (1,2,3) and contains(Naam,'a')` makes 4. Exactly kMaxFilterTerms is still accepted.
    void count_terms(std::size_t count, const Token& token) {
        terms_ += count;
        if (terms_ > static_cast<std::size_t>(kMaxFilterTerms))
            fail("the filter has more than " + std::to_string(kMaxFilterTerms) + " comparisons and values",
                 token);
    }

    // or-joined terms, at the given nesting depth.
    std::size_t parse_any_of(int depth) {
        // `or` binds weaker than `and`, since its operands are whole `and` chains: `a eq 1 or b eq
        // 2 and c eq 3` becomes any_of(a, all_of(b, c)). The column and operator given here are
        // mere fillers for this kind of node.
        Node node{NodeKind::any_of, {parse_all_of(depth)}, 0, Op::eq, {}};
        while (at_keyword("or")) {
            next();
            node.children.push_back(parse_all_of(depth));
        }
        // A chain of one term adds no node of its own; the term's index is passed up, so a lone
        // comparison is itself the root.
        return node.children.size() == 1 ? node.children.front() : add(std::move(node));
    }

    std::size_t parse_all_of(int depth) {
        Node node{NodeKind::all_of, {parse_negation(depth)}, 0, Op::eq, {}};
        while (at_keyword("and")) {
            next();
            node.children.push_back(parse_negation(depth));
        }
        return node.children.size() == 1 ? node.children.front() : add(std::move(node));
    }

    void enter(int& depth, const Token& token) const {
        // Raises the caller's own copy of the depth, so the level counts for what is nested inside
        // and is gone again for the next sibling.
        if (++depth > kMaxFilterDepth)
            fail("the filter nests deeper than " + std::to_string(kMaxFilterDepth) + " levels", token);
    }

    // `not` binds tighter than `and`: in `not a eq 1 and b eq 2` it covers the first comparison
    // alone. The words are counted in a loop and wrapped around the operand afterwards, one
    // negation node each, so `not not` is kept as two.
    std::size_t parse_negation(int depth) {
        int negations = 0;
        while (at_keyword("not")) {
            enter(depth, token_);
            ++negations;
            next();
        }
        std::size_t index = parse_primary(depth);
        for (; negations > 0; --negations)
            index = add(Node{NodeKind::negation, {index}, 0, Op::eq, {}});
        return index;
    }

    std::size_t parse_primary(int depth) {
        if (token_.kind == TokenKind::open) {
            enter(depth, token_);
            next();
            // Parentheses leave no node in the tree; the grouping is in the shape of what comes
            // back. The depth passed on already includes this level.
            const std::size_t inner = parse_any_of(depth);
            expect(TokenKind::close, "\")\"");
            return inner;
        }
        if (token_.kind != TokenKind::name) fail("expected a column name", token_);
        // Copied because next() overwrites token_, while the name is still needed for looking up
        // the column and for messages.
        const Token name = token_;
        next();
        // The two function names are not reserved: without a parenthesis behind it, `contains eq
        // 'x'` compares a column of that name.
        if ((name.text == "startswith" || name.text == "contains") && token_.kind == TokenKind::open)
            return parse_function(name);
        return parse_comparison(name);
    }

    void expect(TokenKind kind, const std::string& what) {
        if (token_.kind != kind) fail("expected " + what, token_);
        next();
    }

    std::size_t parse_function(const Token& function) {
        next(); // the "("
        if (token_.kind != TokenKind::name) fail("expected a column name", token_);
        const Token name = token_;
        Node node{function.text == "startswith" ? NodeKind::starts_with : NodeKind::contains,
                  {},
                  resolve(name),
                  Op::eq,
                  {}};
        const auto& column = filter_.columns[node.column];
        // A column of unknown kind is let through, in line with suits(), which takes a text value
        // for it.
        if (column.kind != TypeKind::text && column.kind != TypeKind::fixed_text &&
            column.kind != TypeKind::unknown)
            throw refusal(std::string(function.text) + " needs a text column, and " + quoted(column.name) +
                          " is a " + column_kind_name(column.kind) + " column");
        next();
        expect(TokenKind::comma, "\",\"");
        const Token value = token_;
        Literal literal = read_value();
        // The value is read before its kind is tested, so token_ has already moved on; the copy in
        // `value` keeps the message pointing at the value itself.
        if (literal.kind != LiteralKind::text)
            fail(std::string(function.text) + " needs a text value, not " + literal_kind_name(literal.kind),
                 value);
        node.values.push_back(std::move(literal));
        expect(TokenKind::close, "\")\"");
        count_terms(1, function);
        return add(std::move(node));
    }

    std::size_t parse_comparison(const Token& name) {
        // The column is resolved before the operator is looked at, so an unknown column is
        // reported ahead of a bad operator.
        Node node{NodeKind::comparison, {}, resolve(name), Op::eq, {}};
        const Token op = token_;
        if (at_keyword("in")) {
            node.kind = NodeKind::in_list;
            next();
            expect(TokenKind::open, "\"(\" after \"in\"");
            // At least one value is required: for `in ()` and for a comma with nothing behind it,
            // read_value meets the parenthesis and refuses. Values that occur twice are kept and
            // both count as terms.
            for (;;) {
                const Token value = token_;
                Literal literal = read_value();
                // In SQL a null in an IN list never matches a row, so it is refused here instead
                // of selecting nothing.
                if (literal.kind == LiteralKind::null) fail("null cannot be in a list", value);
                check_kind(node.column, literal, value);
                node.values.push_back(std::move(literal));
                count_terms(1, value);
                if (token_.kind != TokenKind::comma) break;
                next();
            }
            expect(TokenKind::close, "\",\" or \")\"");
            return add(std::move(node));
        }
        static constexpr std::pair<std::string_view, Op> operators[] = {
            {"eq", Op::eq}, {"ne", Op::ne}, {"gt", Op::gt}, {"ge", Op::ge}, {"lt", Op::lt}, {"le", Op::le}};
        bool found = false;
        for (const auto& [word, value] : operators)
            if (at_keyword(word)) {
                node.op = value;
                found = true;
            }
        if (!found) fail("expected an operator after " + quoted(name.text), op);
        next();
        const Token value = token_;
        Literal literal = read_value();
        // Null has no kind to check against the column, so it skips check_kind and is accepted for
        // each filterable column, but it has no order and thus takes eq and ne only.
        if (literal.kind == LiteralKind::null) {
            if (node.op != Op::eq && node.op != Op::ne)
                fail("null can only be compared with eq or ne, not " + quoted(op.text), op);
        } else {
            check_kind(node.column, literal, value);
        }
        node.values.push_back(std::move(literal));
        count_terms(1, name);
        return add(std::move(node));
    }

    // The index in filter_.columns of the listed column the name matches; an exact match wins over one
    // that differs in case only.
    std::size_t resolve(const Token& name) {
        const FilterColumn* found = nullptr;
        for (const auto& column : columns_) {
            if (column.name == name.text) {
                found = &column;
                break;
            }
            // The first match that differs in case is remembered while the search goes on for an
            // exact one. With the columns `naam` and `Naam`, the filter name `Naam` gets the
            // second and `NAAM` the first.
            if (found == nullptr && text::compare_upper_case(column.name, name.text) == 0) found = &column;
        }
        if (found == nullptr) fail("unknown column " + quoted(name.text), name);
        if (found->kind == TypeKind::image || found->kind == TypeKind::binary)
            fail("the column " + quoted(found->name) + " holds binary data and cannot be filtered", name);
        // Nodes refer to columns by their index in the tree's own list, not by their place in
        // columns_.
        return filter_.column(*found);
    }

    // ---- values

    static const char* column_kind_name(TypeKind kind) {
        switch (kind) {
        case TypeKind::guid:
            return "GUID";
        case TypeKind::bit:
            return "boolean";
        case TypeKind::integer:
        case TypeKind::decimal:
        case TypeKind::real:
            return "number";
        case TypeKind::date:
            return "date";
        case TypeKind::time:
            return "time";
        case TypeKind::date_time:
            return "date-time";
        case TypeKind::image:
        case TypeKind::binary:
            return "binary";
        default:
            return "text";
        }
    }

    static std::string literal_kind_name(LiteralKind kind) {
        switch (kind) {
        case LiteralKind::text:
            return "a text";
        case LiteralKind::integer:
        case LiteralKind::decimal:
            return "a number";
        case LiteralKind::boolean:
            return "a boolean";
        case LiteralKind::date:
            return "a date";
        case LiteralKind::date_time:
            return "a date-time";
        case LiteralKind::guid:
            return "a GUID";
        default:
            return "null";
        }
    }

    // Numbers are interchangeable, so an integer column takes 1.5, but a bit column takes true or
    // false and not 1 or 0. A date suits a date-time column, while a date-time does not suit a
    // date column. A time is written as a text, '08:30', since an unquoted 08:30 is refused as a
    // malformed number.
    static bool suits(TypeKind column, const Literal& literal) {
        switch (column) {
        case TypeKind::integer:
        case TypeKind::decimal:
        case TypeKind::real:
            return literal.kind == LiteralKind::integer || literal.kind == LiteralKind::decimal;
        case TypeKind::bit:
            return literal.kind == LiteralKind::boolean;
        case TypeKind::date:
            return literal.kind == LiteralKind::date;
        case TypeKind::date_time:
            return literal.kind == LiteralKind::date || literal.kind == LiteralKind::date_time;
        case TypeKind::guid:
            return literal.kind == LiteralKind::guid ||
                   (literal.kind == LiteralKind::text && is_guid(literal.text));
        default: // text, fixed_text, time, unknown
            return literal.kind == LiteralKind::text;
        }
    }

    // Refuses a value that does not suit the column; a GUID given as text, in braces or not, is bound bare
    // as a GUID literal is.
    void check_kind(std::size_t column_index, Literal& literal, const Token& value) const {
        const auto& column = filter_.columns[column_index];
        if (suits(column.kind, literal)) {
            // Changes the caller's literal, so this has to run before the literal is moved into
            // the node.
            if (column.kind == TypeKind::guid) literal.text = bare_guid(literal.text);
            return;
        }
        if (column.kind == TypeKind::guid && literal.kind == LiteralKind::text)
            fail("the GUID column " + quoted(column.name) +
                     " cannot be compared with a text that is not a GUID",
                 value);
        fail(std::string("cannot compare the ") + column_kind_name(column.kind) + " column " +
                 quoted(column.name) + " with " + literal_kind_name(literal.kind) + " value",
             value);
    }

    // The value at the current token.
    Literal read_value() {
        // The order of the tests below matters: the words true, false and null are name tokens and
        // have to be taken before anything that is not a value token is refused. On return token_
        // is past the value.
        const Token token = token_;
        Literal literal;
        if (token.kind == TokenKind::name && (token.text == "true" || token.text == "false")) {
            literal.kind = LiteralKind::boolean;
            literal.integer = token.text == "true" ? 1 : 0;
        } else if (token.kind == TokenKind::name && token.text == "null") {
            literal.kind = LiteralKind::null;
        } else if (token.kind != TokenKind::value) {
            fail("expected a value after " + quoted(previous_.text), token);
        } else if (token.text.front() == '\'') {
            literal.kind = LiteralKind::text;
            // The tokenizer accepted this text with both its quotes, so there are at least two
            // characters and the length cannot wrap around.
            const auto inner = token.text.substr(1, token.text.size() - 2);
            literal.text.reserve(inner.size());
            for (std::size_t i = 0; i < inner.size(); ++i) {
                literal.text += inner[i];
                // Inside the quotes a quote can only occur doubled, so skipping the next character
                // drops its twin: It''s becomes It's.
                if (inner[i] == '\'') ++i; // the second quote of a doubled one
            }
        } else if (is_guid(token.text)) {
            literal.kind = LiteralKind::guid;
            literal.text = bare_guid(token.text);
        } else if (token.text.size() >= 5 && digits_at(token.text, 0, 4) >= 0 && token.text[4] == '-') {
            literal = read_date(token);
        } else {
            literal = read_number(token);
        }
        next();
        return literal;
    }

    // Scans sign, digits, point and digits by hand and then requires the token to end there. So
    // `5.`, `-` and `12abc` are malformed, and 1e5 gets a message of its own.
    Literal read_number(const Token& token) const {
        const std::string_view text = token.text;
        std::size_t at = text.front() == '-' ? 1 : 0;
        const std::size_t integer_start = at;
        while (at < text.size() && is_digit(text[at]))
            ++at;
        const std::size_t integer_digits = at - integer_start;
        std::size_t fraction_digits = 0;
        bool has_point = false;
        if (at < text.size() && text[at] == '.') {
            has_point = true;
            const std::size_t fraction_start = ++at;
            while (at < text.size() && is_digit(text[at]))
                ++at;
            fraction_digits = at - fraction_start;
        }
        if (integer_digits > 0 && at < text.size() && (text[at] == 'e' || text[at] == 'E'))
            fail("numbers with an exponent are not accepted", token);
        if (integer_digits == 0 || (has_point && fraction_digits == 0) || at != text.size())
            fail("malformed number", token);
        Literal literal;
        if (!has_point) {
            literal.kind = LiteralKind::integer;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), literal.integer);
            // from_chars reports a value that does not fit instead of wrapping:
            // 9223372036854775807 is accepted, one more is refused.
            if (error != std::errc() || end != text.data() + text.size())
                fail("the number is out of the 64-bit integer range", token);
            return literal;
        }
        std::size_t significant = integer_digits;
        // Leading zeros do not count towards the limit, but the last digit before the point always
        // does: 0012.50 has 2 significant digits and 0.5 has 1. Zeros at the end of the fraction
        // are counted.
        for (std::size_t i = integer_start; i + 1 < integer_start + integer_digits && text[i] == '0'; ++i)
            --significant;
        if (significant > kMaxDecimalDigits || fraction_digits > kMaxDecimalDigits)
            fail("the decimal has more than " + std::to_string(kMaxDecimalDigits) +
                     " digits before or after its point",
                 token);
        literal.kind = LiteralKind::decimal;
        // A decimal stays text exactly as written, since a double could not hold up to 38 digits
        // without rounding.
        literal.text = std::string(text);
        return literal;
    }

    // YYYY-MM-DD, or YYYY-MM-DDThh:mm[:ss[.fffffff]] followed by Z or an offset (+hh:mm, -hh:mm).
    Literal read_date(const Token& token) const {
        using namespace std::chrono;
        const std::string_view text = token.text;
        const auto malformed = [&]() { fail("malformed date", token); };
        // Cannot be -1: read_value has already found four digits here.
        const int year = digits_at(text, 0, 4);
        // The length is tested first, which makes text[7] readable and refuses short forms such as
        // 2024-1-05.
        if (text.size() < 10 || text[7] != '-') malformed();
        const int month = digits_at(text, 5, 2), day = digits_at(text, 8, 2);
        if (month < 0 || day < 0) malformed();
        const year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                  std::chrono::day(static_cast<unsigned>(day))};
        // ok() knows the length of each month and leap years, so 2023-02-29 is refused. It accepts
        // the year 0, which therefore has its own test.
        if (year == 0 || !date.ok())
            fail("there is no such date as " + std::string(text.substr(0, 10)), token);
        Literal literal;
        if (text.size() == 10) {
            literal.kind = LiteralKind::date;
            literal.text = date_text(date);
            return literal;
        }
        if (text[10] != 'T') malformed();
        const auto time_malformed = [&]() { fail("malformed date-time", token); };
        const int hour = digits_at(text, 11, 2), minute = digits_at(text, 14, 2);
        // A minute that was read proves the text has at least 16 characters, so text[13] exists by
        // the time it is looked at.
        if (hour < 0 || minute < 0 || text[13] != ':') time_malformed();
        // Just past hh:mm. The seconds are optional and stay 0 when left out.
        std::size_t at = 16;
        int second = 0;
        std::string_view fraction;
        if (at < text.size() && text[at] == ':') {
            second = digits_at(text, at + 1, 2);
            if (second < 0) time_malformed();
            at += 3;
            if (at < text.size() && text[at] == '.') {
                const std::size_t start = ++at;
                while (at < text.size() && is_digit(text[at]))
                    ++at;
                fraction = text.substr(start, at - start);
                if (fraction.empty()) time_malformed();
                if (fraction.size() > kMaxFractionDigits)
                    fail("the date-time has more than " + std::to_string(kMaxFractionDigits) +
                             " digits of a second",
                         token);
            }
        }
        // An hour of 24 and a leap second of 60 are both refused.
        if (hour > 23 || minute > 59 || second > 59) fail("there is no such time of day", token);
        int offset_minutes = 0;
        if (at < text.size() && text[at] == 'Z') {
            ++at;
        } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            const int offset_hour = digits_at(text, at + 1, 2), offset_minute = digits_at(text, at + 4, 2);
            if (offset_hour < 0 || offset_minute < 0 || text[at + 3] != ':') time_malformed();
            if (offset_hour > 23 || offset_minute > 59) fail("there is no such offset", token);
            // The sign covers hours and minutes together: -03:30 gives -210.
            offset_minutes = (text[at] == '-' ? -1 : 1) * (offset_hour * 60 + offset_minute);
            at += 6;
        } else {
            fail("the date-time needs Z or an offset such as +01:00 after its time", token);
        }
        // Anything left after the zone, as in `...Zx`, is refused here.
        if (at != text.size()) time_malformed();

        // Local time minus its offset is UTC: 2024-01-01T00:30+01:00 becomes 2023-12-31 23:30.
        // Offsets are whole minutes, so the seconds and their fraction are left out of the sum and
        // written back unchanged.
        const auto utc = sys_days(date) + hours(hour) + minutes(minute) - minutes(offset_minutes);
        const auto utc_day = floor<days>(utc);
        const year_month_day utc_date(utc_day);
        // Tested after the shift, because the offset can carry a valid local date over the edge:
        // 9999-12-31T23:30-01:00 falls in the year 10000.
        if (utc_date.year() < std::chrono::year(1) || utc_date.year() > std::chrono::year(9999))
            fail("the date-time falls outside the years 0001 to 9999 in UTC", token);
        // The day was rounded down, so this lies between 0 and 1439; 23:30 is 1410, which is split
        // into 23 and 30 again.
        const auto minute_of_day = static_cast<unsigned>((utc - utc_day).count());
        literal.kind = LiteralKind::date_time;
        literal.text = date_text(utc_date);
        literal.time = two_digits(minute_of_day / 60) + ":" + two_digits(minute_of_day % 60) + ":" +
                       two_digits(static_cast<unsigned>(second));
        // Zeros at the end add nothing to the value: .1230000 becomes .123, and .000 disappears
        // together with its point. The limit on digits was applied before this.
        while (!fraction.empty() && fraction.back() == '0')
            fraction.remove_suffix(1);
        if (!fraction.empty()) literal.time.append(".").append(fraction);
        return literal;
    }

    std::string_view text_;
    const std::vector<FilterColumn>& columns_;
    std::size_t pos_ = 0;
    Token token_;
    Token previous_; // the token before token_
    std::size_t terms_ = 0;
    db::Conditions& filter_;
};

// Returns the index of the root node in `into`. Nodes and columns are added while parsing and are
// not taken back when a refusal is thrown, so after an exception `into` may hold part of a tree.
std::size_t parse_filter(std::string_view text, const std::vector<FilterColumn>& columns,
                         db::Conditions& into) {
    return FilterParser(text, columns, into).parse();
}

} // namespace resources
