// Row encoder: walks a positioned statement and writes each cell by its column's type kind.
//
// Keys are computed and escaped once per statement (while its columns stay the same), and the buffers
// used for Base64 and embedded JSON are reused from cell to cell, so that a wide result costs no
// allocation per cell beyond the growth of the output itself.
#include "json/row_encoder.h"

#include <limits>
#include <memory>
#include <vector>

#include "json/embedded.h"
#include "json/keys.h"
#include "json/values.h"
#include "json/writer.h"

namespace json {
namespace {

struct Field {
    int index;
    std::string key;
    EscapedKey escaped;
    db::TypeKind kind; // when the column's kind holds for every row
    bool kind_per_row; // else: asked per cell
};
// The fields of a statement's columns, kept with the statement (db::Statement::derived).
using Fields = std::shared_ptr<const std::vector<Field>>;

std::string_view trim_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

class RowEncoder {
public:
    // The fields are kept with the statement, which drops them when its columns change: a statement
    // prepared once and run for many requests computes its keys once.
    explicit RowEncoder(db::Statement& st) : st_(st) {
        if (const auto* kept = st.derived<Fields>()) {
            fields_ = *kept;
            return;
        }
        auto fields = std::make_shared<std::vector<Field>>();
        const int count = st.column_count();
        fields->reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const db::Column& column = st.column(i);
            std::string key = member_key(column.name);
            if (key.empty()) continue;
            EscapedKey escaped(key);
            fields->push_back(Field{i, std::move(key), std::move(escaped), column.kind, column.kind_per_row});
        }
        fields_ = st.keep_derived<Fields>(std::move(fields));
    }

    void write_row(Writer& w) {
        w.begin_object();
        for (const Field& f : *fields_) {
            w.key(f.escaped);
            write_value(w, f);
        }
        w.end_object();
    }

private:
    void write_value(Writer& w, const Field& f) {
        if (st_.is_null(f.index)) {
            w.null();
            return;
        }
        // A computed column has no declared type, and its kind can differ from row to row.
        switch (f.kind_per_row ? st_.column(f.index).kind : f.kind) {
        case db::TypeKind::fixed_text:
            w.string(trim_trailing_blanks(st_.text(f.index)));
            return;
        case db::TypeKind::text:
        case db::TypeKind::unknown:
            embedded_.write(w, st_.text(f.index));
            return;
        case db::TypeKind::bit:
            w.boolean(st_.integer(f.index) != 0);
            return;
        case db::TypeKind::integer:
            w.integer(st_.integer(f.index));
            return;
        case db::TypeKind::decimal:
            w.number(st_.real(f.index));
            return;
        case db::TypeKind::real:
            w.number(static_cast<float>(st_.real(f.index)));
            return;
        case db::TypeKind::guid:
            write_formatted(w, f, format_guid, "uniqueidentifier");
            return;
        case db::TypeKind::date:
            write_formatted(w, f, format_date, "date");
            return;
        case db::TypeKind::time:
            write_formatted(w, f, format_time, "time");
            return;
        case db::TypeKind::date_time:
            write_formatted(w, f, format_datetime, "datetime");
            return;
        case db::TypeKind::image:
        case db::TypeKind::binary:
            base64(st_.blob(f.index), scratch_);
            w.string(scratch_);
            return;
        }
    }

    void write_formatted(Writer& w, const Field& f, bool (*format)(std::string_view, ShortText&),
                         const char* type) {
        ShortText text;
        if (!format(st_.text(f.index), text))
            throw Error(std::string("Invalid stored ") + type + " value in field \"" + f.key + '"');
        w.string(text.view());
    }

    db::Statement& st_;
    Fields fields_;
    EmbeddedJson embedded_;
    std::string scratch_;
};

} // namespace

void encode_rows(db::Statement& st, std::string& out) {
    encode_rows(st, out, std::numeric_limits<std::size_t>::max());
}

bool encode_rows(db::Statement& st, std::string& out, std::size_t max_rows) {
    const std::size_t start = out.size();
    bool more = false;
    try {
        RowEncoder encoder(st);
        Writer w(out);
        w.begin_array();
        encoder.write_row(w);
        std::size_t written = 1;
        if ((more = st.step()) && written < max_rows) {
            // The first row shows what a row costs; room for a few dozen more saves most regrowth of big
            // results (and a one-row result reserves nothing).
            w.reserve((w.size() - start) * 64);
            do {
                encoder.write_row(w);
                ++written;
            } while ((more = st.step()) && written < max_rows);
        }
        w.end_array();
    } catch (...) {
        out.resize(start);
        throw;
    }
    return more;
}

} // namespace json
