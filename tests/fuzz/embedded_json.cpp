// Text cells written as values: embedded JSON re-emitted, and plain text escaped as a string. Whatever the
// bytes, the output must be one valid JSON value (checked with Boost.JSON's own parser); embedded JSON must
// come out as the same document, and a string must read back as the text (ill-formed UTF-8 as U+FFFD).
#include "text/utf8.h"
#include "json/embedded.h"
#include "json/writer.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
            // Compared as text: Boost.JSON reads some valid literals (0e500) as NaN, which equals nothing.
            check(boost::json::serialize(value) == boost::json::serialize(parse(trimmed(input))));
    }
    return 0;
}
