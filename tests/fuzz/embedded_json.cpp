// Text cells written as values: embedded JSON re-emitted, and plain text escaped as a string. Whatever the
// bytes, the output must be one valid JSON value (checked with Boost.JSON's own parser); embedded JSON must
// come out as the same document, token for token with numbers spelled as in the input, and a string must
// read back as the text (ill-formed UTF-8 as U+FFFD).
#include "text/utf8.h"
#include "json/embedded.h"
#include "json/writer.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

boost::json::value parse(std::string_view text) {
    boost::json::parse_options options;
    options.max_depth = 2 * json::kMaxDepth; // deeper than anything written as a document
    boost::system::error_code error;
    auto value = boost::json::parse({text.data(), text.size()}, error, {}, options);
    check(!error);
    return value;
}

// A document as a list of its tokens, strings decoded and numbers kept as spelled. Comparing values would
// not do: Boost.JSON rounds some long decimals differently depending on what follows them in the buffer.
struct Tokens {
    static constexpr std::size_t max_array_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_object_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_string_size = static_cast<std::size_t>(-1);
    static constexpr std::size_t max_key_size = static_cast<std::size_t>(-1);
    using sv = boost::json::string_view;
    using ec = boost::json::error_code;

    std::string out;
    std::string part; // strings and numbers may arrive in pieces, split differently in input and output
    bool piece(sv s) {
        part.append(s.data(), s.size());
        return true;
    }
    void add(char kind, sv text = {}) {
        out += kind;
        out += part;
        out.append(text.data(), text.size());
        out += '\0';
        part.clear();
    }
    bool on_document_begin(ec&) { return true; }
    bool on_document_end(ec&) { return true; }
    bool on_array_begin(ec&) { return add('['), true; }
    bool on_array_end(std::size_t, ec&) { return add(']'), true; }
    bool on_object_begin(ec&) { return add('{'), true; }
    bool on_object_end(std::size_t, ec&) { return add('}'), true; }
    bool on_string_part(sv s, std::size_t, ec&) { return piece(s); }
    bool on_string(sv s, std::size_t, ec&) { return add('s', s), true; }
    bool on_key_part(sv s, std::size_t, ec&) { return piece(s); }
    bool on_key(sv s, std::size_t, ec&) { return add('k', s), true; }
    bool on_number_part(sv s, ec&) { return piece(s); }
    bool on_int64(std::int64_t, sv s, ec&) { return add('n', s), true; }
    bool on_uint64(std::uint64_t, sv s, ec&) { return add('n', s), true; }
    bool on_double(double, sv s, ec&) { return add('n', s), true; }
    bool on_bool(bool b, ec&) { return add(b ? 't' : 'f'), true; }
    bool on_null(ec&) { return add('0'), true; }
    bool on_comment_part(sv, ec&) { return false; }
    bool on_comment(sv, ec&) { return false; }
};

std::string tokens(std::string_view text) {
    boost::json::parse_options options;
    options.max_depth = 2 * json::kMaxDepth;
    boost::json::basic_parser<Tokens> parser(options);
    boost::json::error_code error;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), error);
    check(!error && parser.done() && used == text.size());
    return std::move(parser.handler().out);
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
        text.remove_suffix(1);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string valid = text::to_valid_utf8(input);

    std::string escaped = "\"";
    json::append_escaped(escaped, input);
    escaped += '"';
    for (const char c : escaped)
        check(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80);
    check(parse(escaped).as_string() == valid);

    // Twice through one EmbeddedJson, as the encoder reuses it from cell to cell.
    static json::EmbeddedJson embedded;
    for (int round = 0; round < 2; ++round) {
        std::string out;
        json::Writer writer(out);
        if (round == 0)
            embedded.write(writer, input);
        else
            json::write_text_value(writer, input);
        const auto value = parse(out);
        if (value.is_string())
            check(value.as_string() == valid);
        else
            check(tokens(out) == tokens(trimmed(input)));
    }
    return 0;
}
