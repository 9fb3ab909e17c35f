// Row encoder: walks a positioned statement and writes each cell by its column's type kind.
//
// The walk (which rows and columns, how each kind is read and formatted) is written once, over a sink that
// takes the values in order: JsonRows writes them as the members of one object per row, CsvRows as the
// fields of one record per row. A format is one sink; both are compiled into the walk, which calls them
// without indirection.
//
// Keys are computed and escaped once per statement (while its columns stay the same), and the buffers
// used for Base64 and embedded JSON are reused from cell to cell, so that a wide result costs no
// allocation per cell beyond the growth of the output itself.
#include "json/row_encoder.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "json/csv.h"
#include "json/embedded.h"
#include "json/keys.h"
#include "json/numbers.h"
#include "json/odata.h"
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
    odata::Edm edm = odata::Edm::string;
};
// The fields of a statement's columns, kept with the statement (db::Statement::derived): those of the JSON
// and CSV forms, keyed by the member key rule, and those of the OData form, one per column, keyed by its
// property name.
struct FieldSets {
    std::vector<Field> members;
    std::vector<Field> properties;
};
using Fields = std::shared_ptr<const FieldSets>;

std::string_view trim_trailing_blanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The fields of the statement's columns: kept with the statement, which drops them when its columns
// change, so that a statement prepared once and run for many requests computes its keys once.
Fields fields_of(db::Statement& st) {
    if (const auto* kept = st.derived<Fields>()) return *kept;
    auto fields = std::make_shared<FieldSets>();
    const int count = st.column_count();
    fields->members.reserve(static_cast<std::size_t>(count));
    std::vector<std::string_view> names;
    for (int i = 0; i < count; ++i) {
        const db::Column& column = st.column(i);
        names.push_back(column.name);
        std::string key = member_key(column.name);
        if (key.empty()) continue;
        EscapedKey escaped(key);
        fields->members.push_back(
            Field{i, std::move(key), std::move(escaped), column.kind, column.kind_per_row});
    }
    auto properties = odata::property_names(names);
    for (int i = 0; i < count; ++i) {
        const db::Column& column = st.column(i);
        auto& name = properties[static_cast<std::size_t>(i)];
        EscapedKey escaped(name);
        fields->properties.push_back(Field{i, std::move(name), std::move(escaped), column.kind,
                                           column.kind_per_row, odata::edm_type(column).edm});
    }
    return st.keep_derived<Fields>(std::move(fields));
}

// A sink takes, in order: begin(fields); for each row begin_row(), then for each field member(field) and
// one value; end_row(); at last end(). A value is null(), string(), text() for a text that may hold an
// embedded object or array, boolean(), integer(), number(), single() for a single-precision number,
// guid() for a GUID in braces, or binary() for bytes in Base64. A sink's fields() picks its field set.

// The JSON array of row objects.
class JsonRows {
public:
    explicit JsonRows(std::string& out) : w_(out) {}

    static const std::vector<Field>& fields(const FieldSets& sets) { return sets.members; }
    void begin(const std::vector<Field>&) { w_.begin_array(); }
    void begin_row() { w_.begin_object(); }
    void member(const Field& f) { w_.key(f.escaped); }
    void null() { w_.null(); }
    void string(std::string_view utf8) { w_.string(utf8); }
    void text(std::string_view utf8) { embedded_.write(w_, utf8); }
    void boolean(bool value) { w_.boolean(value); }
    void integer(std::int64_t value) { w_.integer(value); }
    void number(double value) { w_.number(value); }
    void single(float value) { w_.number(value); }
    void guid(std::string_view braced) { w_.string(braced); }
    void binary(std::string_view base64) { w_.string(base64); }
    void end_row() { w_.end_object(); }
    void end() { w_.end_array(); }

    std::size_t size() const noexcept { return w_.size(); }
    void reserve(std::size_t bytes) { w_.reserve(bytes); }

private:
    Writer w_;
    EmbeddedJson embedded_;
};

// The CSV records: a header of the keys, then each value as the text of its JSON form.
class CsvRows {
public:
    explicit CsvRows(std::string& out) : out_(out), csv_(out) {}

    static const std::vector<Field>& fields(const FieldSets& sets) { return sets.members; }
    void begin(const std::vector<Field>& fields) {
        csv_.byte_order_mark();
        for (const Field& f : fields)
            csv_.field(f.key);
        csv_.end_record();
    }
    void begin_row() {}
    void member(const Field&) {}
    void null() { csv_.empty_field(); }
    void string(std::string_view utf8) { csv_.field(utf8); }
    void text(std::string_view utf8) {
        // An embedded object or array is the JSON text the JSON form has, anything else the text itself.
        embedded_text_.clear();
        Writer w(embedded_text_);
        csv_.field(embedded_.write_container(w, utf8) ? std::string_view(embedded_text_) : utf8);
    }
    void boolean(bool value) { csv_.field(value ? "true" : "false"); }
    void integer(std::int64_t value) {
        char text[20];
        csv_.field(std::string_view(text, std::to_chars(text, text + sizeof text, value).ptr));
    }
    void number(double value) {
        // NaN and the infinities are null in JSON (writer.h).
        if (!std::isfinite(value)) return csv_.empty_field();
        char text[numbers::kMaxNumber];
        csv_.field(std::string_view(text, numbers::write_number(text, value)));
    }
    void single(float value) { number(value); }
    void guid(std::string_view braced) { csv_.field(braced); }
    void binary(std::string_view base64) { csv_.field(base64); }
    void end_row() { csv_.end_record(); }
    void end() {}

    std::size_t size() const noexcept { return out_.size(); }
    void reserve(std::size_t bytes) { out_.reserve(out_.size() + bytes); }

private:
    std::string& out_;
    CsvWriter csv_;
    EmbeddedJson embedded_;
    std::string embedded_text_;
};

// OData's JSON forms of the same rows (odata.h gives each column's Edm type): members named by the
// property names; text as text (never an embedded object); GUIDs without braces; numbers in the shortest
// form that reads back as the stored value (a single-precision one as such); Edm.Double's NaN and infinities
// as "NaN", "INF" and "-INF"; binary in base64url. IEEE754Compatible: Edm.Int64 and Edm.Decimal values as
// strings, which a client reads without losing digits to a double.
template <bool ieee754_compatible> class ODataRows {
public:
    explicit ODataRows(std::string& out) : w_(out) {}

    static const std::vector<Field>& fields(const FieldSets& sets) { return sets.properties; }
    void begin(const std::vector<Field>&) { w_.begin_array(); }
    void begin_row() { w_.begin_object(); }
    void member(const Field& f) {
        w_.key(f.escaped);
        edm_ = f.edm;
    }
    void null() { w_.null(); }
    void string(std::string_view utf8) { w_.string(utf8); }
    void text(std::string_view utf8) { w_.string(utf8); }
    void boolean(bool value) { w_.boolean(value); }
    void integer(std::int64_t value) {
        if (!ieee754_compatible || edm_ != odata::Edm::int64) return w_.integer(value);
        char text[20];
        w_.string(std::string_view(text, std::to_chars(text, text + sizeof text, value).ptr));
    }
    void number(double value) {
        if (!std::isfinite(value)) {
            if (edm_ == odata::Edm::decimal) return w_.null(); // a decimal has no such value
            return w_.string(std::isnan(value) ? "NaN" : value > 0 ? "INF" : "-INF");
        }
        shortest(value);
    }
    void single(float value) {
        if (!std::isfinite(value)) return number(value);
        shortest(value);
    }
    void guid(std::string_view braced) { w_.string(braced.substr(1, braced.size() - 2)); }
    void binary(std::string_view base64) {
        url_.assign(base64);
        for (char& c : url_)
            c = c == '+' ? '-' : c == '/' ? '_' : c;
        w_.string(url_);
    }
    void end_row() { w_.end_object(); }
    void end() { w_.end_array(); }

    std::size_t size() const noexcept { return w_.size(); }
    void reserve(std::size_t bytes) { w_.reserve(bytes); }

private:
    // The shortest text that reads back as the same value, as a number or, for a decimal with
    // IEEE754Compatible, as a string.
    template <typename Number> void shortest(Number value) {
        char text[32];
        const std::string_view written(text, std::to_chars(text, text + sizeof text, value).ptr);
        if (ieee754_compatible && edm_ == odata::Edm::decimal)
            w_.string(written);
        else
            w_.number_literal(written);
    }

    Writer w_;
    odata::Edm edm_ = odata::Edm::string;
    std::string url_;
};

template <typename Sink> class RowEncoder {
public:
    RowEncoder(db::Statement& st, const std::vector<Field>& fields, Sink& sink)
        : st_(st), fields_(fields), sink_(sink) {}

    void write_row() {
        sink_.begin_row();
        for (const Field& f : fields_) {
            sink_.member(f);
            write_value(f);
        }
        sink_.end_row();
    }

private:
    void write_value(const Field& f) {
        if (st_.is_null(f.index)) {
            sink_.null();
            return;
        }
        // A computed column has no declared type, and its kind can differ from row to row.
        switch (f.kind_per_row ? st_.column(f.index).kind : f.kind) {
        case db::TypeKind::fixed_text:
            sink_.string(trim_trailing_blanks(st_.text(f.index)));
            return;
        case db::TypeKind::text:
        case db::TypeKind::unknown:
            sink_.text(st_.text(f.index));
            return;
        case db::TypeKind::bit:
            sink_.boolean(st_.integer(f.index) != 0);
            return;
        case db::TypeKind::integer:
            sink_.integer(st_.integer(f.index));
            return;
        case db::TypeKind::decimal:
            sink_.number(st_.real(f.index));
            return;
        case db::TypeKind::real:
            sink_.single(static_cast<float>(st_.real(f.index)));
            return;
        case db::TypeKind::guid: {
            ShortText text;
            if (!format_guid(st_.text(f.index), text)) invalid(f, "uniqueidentifier");
            sink_.guid(text.view());
            return;
        }
        case db::TypeKind::date:
            write_formatted(f, format_date, "date");
            return;
        case db::TypeKind::time:
            write_formatted(f, format_time, "time");
            return;
        case db::TypeKind::date_time:
            write_formatted(f, format_datetime, "datetime");
            return;
        case db::TypeKind::image:
        case db::TypeKind::binary:
            base64(st_.blob(f.index), scratch_);
            sink_.binary(scratch_);
            return;
        }
    }

    [[noreturn]] static void invalid(const Field& f, const char* type) {
        throw text::EncodingError(std::string("Invalid stored ") + type + " value in field \"" + f.key + '"');
    }

    void write_formatted(const Field& f, bool (*format)(std::string_view, ShortText&), const char* type) {
        ShortText text;
        if (!format(st_.text(f.index), text)) invalid(f, type);
        sink_.string(text.view());
    }

    db::Statement& st_;
    const std::vector<Field>& fields_;
    Sink& sink_;
    std::string scratch_;
};

template <typename Sink>
bool encode(db::Statement& st, std::string& out, std::size_t max_rows,
            const std::function<void(db::Statement&)>& on_last_row) {
    const std::size_t start = out.size();
    bool more = false;
    try {
        const Fields sets = fields_of(st);
        const std::vector<Field>& fields = Sink::fields(*sets);
        Sink sink(out);
        RowEncoder<Sink> encoder(st, fields, sink);
        sink.begin(fields);
        encoder.write_row();
        std::size_t written = 1;
        if (written == max_rows && on_last_row) on_last_row(st);
        if ((more = st.step()) && written < max_rows) {
            // The first row shows what a row costs; room for a few dozen more saves most regrowth of big
            // results (and a one-row result reserves nothing).
            sink.reserve((sink.size() - start) * 64);
            do {
                encoder.write_row();
                ++written;
                if (written == max_rows && on_last_row) on_last_row(st);
            } while ((more = st.step()) && written < max_rows);
        }
        sink.end();
    } catch (...) {
        out.resize(start);
        throw;
    }
    return more;
}

} // namespace

void encode_rows(db::Statement& st, std::string& out, Format format) {
    encode_rows(st, out, std::numeric_limits<std::size_t>::max(), format);
}

bool encode_rows(db::Statement& st, std::string& out, std::size_t max_rows, Format format,
                 const std::function<void(db::Statement&)>& on_last_row) {
    switch (format) {
    case Format::csv:
        return encode<CsvRows>(st, out, max_rows, on_last_row);
    case Format::odata:
        return encode<ODataRows<false>>(st, out, max_rows, on_last_row);
    case Format::odata_ieee754_compatible:
        return encode<ODataRows<true>>(st, out, max_rows, on_last_row);
    case Format::json:
        break;
    }
    return encode<JsonRows>(st, out, max_rows, on_last_row);
}

} // namespace json
