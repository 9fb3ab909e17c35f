// Text values that hold a JSON object or array, and those that only look like one.
#include "json/embedded.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each call has a writer and an output of its own, so the result is exactly the one value:
// embedded JSON, or a quoted string if the text does not parse.
std::string value_of(std::string_view text) {
    std::string out;
    json::Writer w(out);
    json::write_text_value(w, text);
    return out;
}

TEST(JsonEmbedded, ObjectsAndArraysAreWrittenCompactly) {
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {
        {" [1, 2] ", "[1,2]"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"\t\r\n { } \n", "{}"},
        {R"({ "a" : { "b" : [ true , false , null ] } , "c" : "01/02" })",
         R"({"a":{"b":[true,false,null]},"c":"01\/02"})"},
        {"  {\"nome\": \"S\xC3\xA3o Paulo\"}  ", R"({"nome":"S\u00E3o Paulo"})"},
        {R"(["\u00e3", "\ud83d\ude00", "a\/b", "tab\there", "\u001f"])",
         R"(["\u00E3","\uD83D\uDE00","a\/b","tab\there","\u001F"])"},
        {R"({"k\u00e9y": 1})", R"({"k\u00E9y":1})"},
        {"[1.50, 1e5, -0, 1E+5, 0.1e-2, 12345678901234567890123, -9223372036854775809]",
         "[1.50,1e5,-0,1E+5,0.1e-2,12345678901234567890123,-9223372036854775809]"},
        {R"({"a":1,"a":2})", R"({"a":1,"a":2})"},
        {R"([[[]],{"x":[{}]}])", R"([[[]],{"x":[{}]}])"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value_of(c.in), c.out) << "text " << c.in;
}

// One error anywhere makes the whole text an ordinary string, with its outer blanks and with its
// quotes and backslashes escaped.
TEST(JsonEmbedded, EverythingElseIsTheUntrimmedTextAsString) {
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {
        {"{abc}", R"("{abc}")"},
        {"[x", R"("[x")"},
        {"{} {}", R"("{} {}")"},
        {"[1] [2]", R"("[1] [2]")"},
        {"[1]]", R"("[1]]")"},
        {"[1,2]x", R"("[1,2]x")"},
        {"[1,2,]", R"("[1,2,]")"},
        {"[1,2,x]", R"("[1,2,x]")"},
        {"{'a':1}", R"("{'a':1}")"},
        {"[1 // note\n]", R"("[1 \/\/ note\n]")"},
        {"[01]", R"("[01]")"},
        {"[NaN]", R"("[NaN]")"},
        {"[1}", R"("[1}")"},
        {"  {abc}  ", R"("  {abc}  ")"},
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", R"("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")"},
        {"[\"\xFF\"]", R"("[\"\uFFFD\"]")"},     // invalid UTF-8 inside a JSON string
        {R"(["\ud800"])", R"("[\"\\ud800\"]")"}, // lone surrogate escape
        {"[\"a\tb\"]", R"("[\"a\tb\"]")"},       // raw control character in a JSON string
        {"true", R"("true")"},                   // only objects and arrays are taken
        {"12", R"("12")"},
        {R"("x")", R"("\"x\"")"},
        {"", R"("")"},
        {"{", R"("{")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(value_of(c.in), c.out) << "text " << c.in;
}

// kMaxDepth itself is the last depth accepted; one level more turns the text into a string.
// Brackets need no escape, so the expected string is the text between quotes.
TEST(JsonEmbedded, NestingDepthIsBounded) {
    const std::size_t ok = json::kMaxDepth;
    const std::string within = std::string(ok, '[') + std::string(ok, ']');
    EXPECT_EQ(value_of(within), within);
    const std::string beyond = std::string(ok + 1, '[') + std::string(ok + 1, ']');
    EXPECT_EQ(value_of(beyond), '"' + beyond + '"');
}

TEST(JsonEmbedded, LongStringsArrivingInPiecesAreWrittenWhole) {
    // Long strings with escapes reach the writer in several pieces, possibly split inside a character.
    std::string text = "[\"", expected = "[\"";
    // Each round adds 8 bytes of input (2 for the letter, 2 for the escape, 4 for the emoji) and
    // 20 characters of output, so 3000 rounds make 24000 bytes in one string.
    for (int i = 0; i < 3000; ++i) {
        text += "\xC3\xA3\\n\xF0\x9F\x98\x80";
        expected += "\\u00E3\\n\\uD83D\\uDE00";
    }
    // A second, short string follows, so a comma wrongly put between pieces or missing after them
    // would show.
    text += "\", \"k\"]";
    expected += "\",\"k\"]";
    EXPECT_EQ(value_of(text), expected);
}

// The error comes after 5000 items of 8 characters each, so anything written up to then has to be
// taken back before the text goes out as a string.
TEST(JsonEmbedded, LongDocumentFailingAtItsEndIsWrittenAsText) {
    std::string text = "[";
    for (int i = 0; i < 5000; ++i)
        text += "\"item\", ";
    const std::string valid = text + "1]", invalid = text + "x]";
    std::string expected = "[";
    for (int i = 0; i < 5000; ++i)
        expected += "\"item\",";
    EXPECT_EQ(value_of(valid), expected + "1]");
    std::string as_string = "\"";
    // Quotes are the only characters in this text that need an escape.
    for (const char c : invalid)
        as_string += c == '"' ? std::string("\\\"") : std::string(1, c);
    EXPECT_EQ(value_of(invalid), as_string + "\"");
}

// Good and bad texts alternate in one array. After each failure the writer must be back where it
// was, with neither a lost nor a doubled comma, and the parser must be ready for the next text,
// even after the unfinished "[4".
TEST(JsonEmbedded, FailedParseLeavesNoPartialOutputAndKeepsSeparators) {
    std::string out;
    json::Writer w(out);
    json::EmbeddedJson embedded; // one parser reused for every cell
    w.begin_array();
    w.integer(1);
    embedded.write(w, "[1,2,{\"a\":x}]");
    embedded.write(w, "{\"b\": [3]}");
    embedded.write(w, "[4");
    embedded.write(w, "[5]");
    w.end_array();
    EXPECT_EQ(out, R"([1,"[1,2,{\"a\":x}]",{"b":[3]},"[4",[5]])");
}

} // namespace
