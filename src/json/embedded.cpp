// Embedded JSON: Boost.JSON's SAX parser checks the grammar and feeds its events straight into our writer.
//
// Writing while parsing saves a second pass, but a document can still fail near its end ("[1,2,x]"), so the
// writer is rolled back to where the value began whenever the parse does not succeed, and the text is then
// written as a string instead.
#include "json/embedded.h"

#include <boost/json/basic_parser_impl.hpp>
#include <string>

namespace json {
namespace {

using boost::json::error_code;
using boost::json::string_view;

std::string_view sv(string_view s) {
    return {s.data(), s.size()};
}

// Receives the parse events and writes them out. Strings and numbers may arrive in pieces; the pieces are
// collected in buffers that keep their capacity across cells.
struct Handler {
    static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);

    Writer* w = nullptr;
    std::string pieces;

    std::string_view whole(string_view last) {
        if (pieces.empty()) return sv(last);
        pieces.append(last.data(), last.size());
        return pieces;
    }

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_array_begin(error_code&) {
        w->begin_array();
        return true;
    }
    bool on_array_end(std::size_t, error_code&) {
        w->end_array();
        return true;
    }
    bool on_object_begin(error_code&) {
        w->begin_object();
        return true;
    }
    bool on_object_end(std::size_t, error_code&) {
        w->end_object();
        return true;
    }
    bool on_string_part(string_view s, std::size_t, error_code&) {
        pieces.append(s.data(), s.size());
        return true;
    }
    bool on_string(string_view s, std::size_t, error_code&) {
        w->string(whole(s));
        pieces.clear();
        return true;
    }
    bool on_key_part(string_view s, std::size_t, error_code&) {
        pieces.append(s.data(), s.size());
        return true;
    }
    bool on_key(string_view s, std::size_t, error_code&) {
        w->key(whole(s));
        pieces.clear();
        return true;
    }
    bool on_number_part(string_view s, error_code&) {
        pieces.append(s.data(), s.size());
        return true;
    }
    bool number(string_view s) {
        w->number_literal(whole(s));
        pieces.clear();
        return true;
    }
    bool on_int64(std::int64_t, string_view s, error_code&) { return number(s); }
    bool on_uint64(std::uint64_t, string_view s, error_code&) { return number(s); }
    bool on_double(double, string_view s, error_code&) { return number(s); }
    bool on_bool(bool b, error_code&) {
        w->boolean(b);
        return true;
    }
    bool on_null(error_code&) {
        w->null();
        return true;
    }
    // Comments are not JSON; the parser is run without them.
    bool on_comment_part(string_view, error_code&) { return false; }
    bool on_comment(string_view, error_code&) { return false; }
};

boost::json::parse_options strict_options() {
    boost::json::parse_options opt; // standard JSON only: no comments, no trailing commas, valid UTF-8
    opt.max_depth = kMaxDepth;
    return opt;
}

bool is_blank(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool looks_like_container(std::string_view s) {
    return s.size() >= 2 && ((s.front() == '{' && s.back() == '}') || (s.front() == '[' && s.back() == ']'));
}

} // namespace

struct EmbeddedJson::Parser : boost::json::basic_parser<Handler> {
    Parser() : basic_parser(strict_options()) {}
};

EmbeddedJson::EmbeddedJson() : parser_(std::make_unique<Parser>()) {}
EmbeddedJson::~EmbeddedJson() = default;

void EmbeddedJson::write(Writer& writer, std::string_view text) {
    if (!write_container(writer, text)) writer.string(text);
}

bool EmbeddedJson::write_container(Writer& writer, std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (!looks_like_container(trimmed)) return false;
    const Writer::Mark mark = writer.mark();
    Parser& p = *parser_;
    p.reset();
    p.handler().w = &writer;
    p.handler().pieces.clear();
    error_code ec;
    std::size_t used;
    try {
        used = p.write_some(false, trimmed.data(), trimmed.size(), ec);
    } catch (...) {
        writer.rollback(mark);
        throw;
    }
    // Anything after the first value ("{} {}") means the text is not one JSON value.
    if (ec || !p.done() || used != trimmed.size()) {
        writer.rollback(mark);
        return false;
    }
    return true;
}

void write_text_value(Writer& writer, std::string_view text) {
    EmbeddedJson embedded;
    embedded.write(writer, text);
}

} // namespace json
