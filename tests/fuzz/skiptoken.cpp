// The continuation tokens of $skiptoken on any input, read against three orders (an integer key; text
// without regard to case descending, a date-time and the key; a decimal, a GUID, a time, a date and the
// key): a token is refused with resources::BadOption, or gives one value per ordering, each of the form its
// column's kind binds (an integer for an integer, a text of the right shape, UTF-8, without NUL, otherwise),
// which both dialects render as one "?" marker per bound value, never as statement text.
#include "resources/continuation.h"
#include "resources/options.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::vector<db::Ordering>> orders() {
    using db::TypeKind;
    return {{{"IdBairro", false, false, TypeKind::integer}},
            {{"Nome", true, true, TypeKind::text},
             {"Em", false, false, TypeKind::date_time},
             {"Id", false, false, TypeKind::integer}},
            {{"Valor", false, false, TypeKind::decimal},
             {"Chave", true, false, TypeKind::guid},
             {"Hora", false, false, TypeKind::time},
             {"Dia", true, false, TypeKind::date},
             {"Id", false, false, TypeKind::integer}}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto all = orders();
    const std::string_view token(reinterpret_cast<const char*>(data), size);
    for (const auto& order : all) {
        std::vector<std::optional<db::Binding>> values;
        try {
            values = resources::read_continuation(token, order);
        } catch (const resources::BadOption& refused) {
            check(std::string_view(refused.what()).starts_with("$skiptoken: "));
            continue;
        }
        check(values.size() == order.size());
        std::size_t bound = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!values[i]) continue;
            ++bound;
            const bool integer = order[i].kind == db::TypeKind::integer;
            check(values[i]->is_integer == integer);
            if (!integer)
                check(text::is_valid_utf8(values[i]->text) &&
                      values[i]->text.find('\0') == std::string::npos);
        }
        // The statement text depends on which values are null, never on what they hold.
        db::Query query, same_shape;
        query.table = same_shape.table = "T";
        query.order = same_shape.order = order;
        query.after = values;
        same_shape.after = values;
        for (auto& value : *same_shape.after)
            if (value) *value = db::Binding{value->is_integer, 0, "x"};
        for (const auto dialect : {db::Dialect::sqlite, db::Dialect::sql_server}) {
            const auto rendered = db::render_select(dialect, query);
            check(rendered.sql == db::render_select(dialect, same_shape).sql);
            check(rendered.values.size() >= bound);
            check(static_cast<std::size_t>(std::count(rendered.sql.begin(), rendered.sql.end(), '?')) ==
                  rendered.values.size());
        }
    }
    return 0;
}
