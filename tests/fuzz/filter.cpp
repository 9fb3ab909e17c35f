// The row filter on any input: it parses or refuses with resources::BadOption, and whatever it renders, for
// either dialect, is made of the listed columns' quoted names and the renderer's own fixed words only,
// with one "?" per value: no byte of the input ever becomes statement text.
#include "resources/filter_parser.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Parses the input as a filter over a fixed column list, renders an accepted filter for both
// dialects, and scans each statement from left to right. The scan consumes a quoted name from that
// same list or one of the fixed words, and fails at the first byte that begins neither. The
// markers it counts must then equal the values bound. A failed check aborts the process, which
// libFuzzer reports as a crash with the input that caused it.
void check(bool condition) {
    if (!condition) std::abort();
}

// Parser and scanner share this one list, so a name the parser accepts is one the scanner can
// recognise. The accented name is split into two literals because a hex escape takes every hex
// digit after it, and the d of "digo" would be read as part of it.
const std::vector<db::FilterColumn>& columns() {
    static const std::vector<db::FilterColumn> list = {
        {"Nome", db::TypeKind::text},
        {"Sigla", db::TypeKind::fixed_text},
        {"Qtd", db::TypeKind::integer},
        {"Valor", db::TypeKind::decimal},
        {"Taxa", db::TypeKind::real},
        {"Ativo", db::TypeKind::bit},
        {"Dia", db::TypeKind::date},
        {"Quando", db::TypeKind::date_time},
        {"Hora", db::TypeKind::time},
        {"Chave", db::TypeKind::guid},
        {"Obs", db::TypeKind::unknown},
        {"Foto", db::TypeKind::image},
        {"C\xC3\xB3"
         "digo",
         db::TypeKind::text},
        {"a", db::TypeKind::integer},
    };
    return list;
}

// The words the renderer writes between names and markers.
constexpr std::string_view kWords[] = {"CAST(? AS DECIMAL(38, 19))",
                                       "ESCAPE '\\'",
                                       "COLLATE",
                                       "ZUPPER",
                                       "ZINSTANT",
                                       "NOT",
                                       "NULL",
                                       "LIKE",
                                       "AND",
                                       "OR",
                                       "IN",
                                       "IS",
                                       "<>",
                                       "<=",
                                       ">=",
                                       "=",
                                       "<",
                                       ">",
                                       "?",
                                       "(",
                                       ")",
                                       ",",
                                       " "};

// True when `sql` is only quoted listed names and the fixed words; counts its markers.
bool only_names_and_words(std::string_view sql, db::Dialect dialect, std::size_t& markers) {
    // The other dialect's quotes match no word, so a name quoted for the wrong dialect fails the
    // scan.
    const char open = dialect == db::Dialect::sqlite ? '"' : '[';
    const char close = dialect == db::Dialect::sqlite ? '"' : ']';
    std::size_t at = 0;
    while (at < sql.size()) {
        if (sql[at] == open) {
            // A quoted name: it must be one of the list's, as quote_identifier writes it.
            std::string name;
            std::size_t i = at + 1;
            for (;; ++i) {
                if (i >= sql.size()) return false;
                // A doubled closing quote stands for one such character inside the name. In [a]]b]
                // the first ] is followed by another, so the name gains one ] and i skips the
                // pair; the last ] stands alone and ends the name as a]b.
                if (sql[i] == close) {
                    if (i + 1 < sql.size() && sql[i + 1] == close) {
                        name += close;
                        ++i;
                        continue;
                    }
                    break;
                }
                name += sql[i];
            }
            // The comparison is exact, case included, so the statement must carry the list's
            // spelling of the name.
            bool listed = false;
            for (const auto& column : columns())
                listed = listed || column.name == name;
            if (!listed) return false;
            at = i + 1;
            continue;
        }
        bool matched = false;
        for (const auto word : kWords) {
            // Near the end substr returns a shorter piece, which simply compares unequal. No word
            // is empty, so each match moves at forward and the loop ends.
            if (sql.substr(at, word.size()) == word) {
                markers += static_cast<std::size_t>(std::count(word.begin(), word.end(), '?'));
                at += word.size();
                matched = true;
                break;
            }
        }
        if (!matched) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    db::Conditions filter;
    try {
        // A refusal throws before push_back runs, so only a complete condition reaches the
        // rendering below.
        filter.all.push_back(resources::parse_filter(input, columns(), filter));
    } catch (const resources::BadOption& error) {
        check(text::is_valid_utf8(error.what()));
        return 0;
    }
    for (const auto dialect : {db::Dialect::sqlite, db::Dialect::sql_server}) {
        std::vector<db::Binding> values;
        const std::string sql = db::render_conditions(dialect, filter, values);
        // The size test comes first because front and back are undefined on an empty string.
        check(sql.size() >= 2 && sql.front() == '(' && sql.back() == ')');
        std::size_t markers = 0;
        check(only_names_and_words(sql, dialect, markers));
        // Values bind by position, so one marker too many or too few would break the pairing.
        check(markers == values.size());
        check(values.size() <= static_cast<std::size_t>(resources::kMaxFilterTerms));
        for (const auto& value : values)
            check(value.is_integer || text::is_valid_utf8(value.text));
    }
    return 0;
}
