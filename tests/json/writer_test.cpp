// Writer: the number format, the escape table and the separators of nested values.
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

std::string number(double v) {
    std::string s;
    json::append_number(s, v);
    return s;
}

std::string escaped(std::string_view utf8) {
    std::string s;
    json::append_escaped(s, utf8);
    return s;
}

TEST(JsonNumber, RoundsToFifteenDigitsAndPicksNotationByDigitsBeforePoint) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {
        {10.50, "10.5"},
        {10.00, "10"},
        {100, "100"},
        {1234.5, "1234.5"},
        {0.05, "0.05"},
        {0.0001, "0.0001"},
        {-0.000123, "-0.000123"},
        {0.00012345678901234567, "0.000123456789012346"},
        {0.00001, "1E-5"},
        {0.000099999, "9.9999E-5"},
        {999999999999999, "999999999999999"},
        {1000000000000000, "1E15"},
        {12345678901234.5678, "12345678901234.6"},
        {123456789012345678.0, "1.23456789012346E17"},
        {-1.5e20, "-1.5E20"},
        {1e-300, "1E-300"},
        {0.1 + 0.2, "0.3"},
        {-7, "-7"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(number(c.in), c.out) << "value " << c.in;
}

TEST(JsonNumber, RoundingCarriesIntoANewDigit) {
    EXPECT_EQ(number(9.99999999999999999), "10");
    EXPECT_EQ(number(9.9999999999999995), "10");
    EXPECT_EQ(number(0.00099999999999999999), "0.001");
    // Fifteen nines and one more: the carry makes sixteen digits before the point.
    EXPECT_EQ(number(999999999999999.9), "1E15");
    EXPECT_EQ(number(-0.000099999999999999999), "-0.0001");
}

TEST(JsonNumber, SinglePrecisionValueWidened) {
    EXPECT_EQ(number(0.1f), "0.100000001490116");
    EXPECT_EQ(number(1.1f), "1.10000002384186");
}

TEST(JsonNumber, ZeroAndNonFiniteValues) {
    EXPECT_EQ(number(0.0), "0");
    EXPECT_EQ(number(-0.0), "0");
    EXPECT_EQ(number(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(number(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(number(-std::numeric_limits<double>::infinity()), "null");
}

TEST(JsonEscape, EscapeTable) {
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {
        {"plain text ~!@#$%^&*()", "plain text ~!@#$%^&*()"},
        {"\"\\/", R"(\"\\\/)"},
        {"01/02", R"(01\/02)"},
        {"\b\t\n\f\r", R"(\b\t\n\f\r)"},
        {std::string("a\0b", 3), R"(a\u0000b)"},
        {"\x01\x1f\x0b", R"(\u0001\u001F\u000B)"},
        {"\x7f", "\x7f"}, // DEL stands for itself
        {"S\xC3\xA3o Paulo", R"(S\u00E3o Paulo)"},
        {"descri\xC3\x87\xC3\x83o", R"(descri\u00C7\u00C3o)"},
        {"\xC2\x80", R"(\u0080)"},
        {"nota\xC2\xBA", R"(nota\u00BA)"},
        {"\xE2\x82\xAC", R"(\u20AC)"},
        {"\xEF\xBF\xBF", R"(\uFFFF)"},
        {"\xF0\x9F\x98\x80", R"(\uD83D\uDE00)"},
        {"\xF4\x8F\xBF\xBF", R"(\uDBFF\uDFFF)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escaped(c.in), c.out) << "input " << c.in;
}

TEST(JsonEscape, InvalidUtf8BecomesReplacementCharacter) {
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {
        {"a\xFF"
         "b",
         R"(a\uFFFDb)"},
        {"\x80", R"(\uFFFD)"},
        {"a\xC3", R"(a\uFFFD)"},                             // truncated at the end
        {"\xC3(", R"(\uFFFD()"},                             // the byte after is kept
        {"\xE2\x82x", R"(\uFFFDx)"},                         // one replacement for the started sequence
        {"\xC0\xAF", R"(\uFFFD\uFFFD)"},                     // overlong
        {"\xE0\x80\x80", R"(\uFFFD\uFFFD\uFFFD)"},           // overlong
        {"\xED\xA0\x80", R"(\uFFFD\uFFFD\uFFFD)"},           // encoded surrogate
        {"\xF4\x90\x80\x80", R"(\uFFFD\uFFFD\uFFFD\uFFFD)"}, // beyond U+10FFFF
        {"\xF0\x9F\x98", R"(\uFFFD)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escaped(c.in), c.out) << "input " << c.in;
}

TEST(JsonWriter, NestedValuesAreCompactWithSeparators) {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    w.key("a/b");
    w.begin_array();
    w.integer(1);
    w.string("x");
    w.boolean(true);
    w.boolean(false);
    w.null();
    w.begin_object();
    w.end_object();
    w.begin_array();
    w.end_array();
    w.integer(std::numeric_limits<std::int64_t>::min());
    w.end_array();
    w.key(json::EscapedKey("r\xC3\xA3"));
    w.number(1.50);
    w.key("lit");
    w.number_literal("1.50");
    w.end_object();
    EXPECT_EQ(out, R"({"a\/b":[1,"x",true,false,null,{},[],-9223372036854775808],"r\u00E3":1.5,"lit":1.50})");
}

TEST(JsonWriter, RollbackRestoresTextAndSeparatorState) {
    std::string out = "prefix";
    json::Writer w(out);
    w.begin_array();
    w.integer(1);
    const auto mark = w.mark();
    w.begin_object();
    w.key("k");
    w.string("v");
    w.rollback(mark);
    w.integer(2);
    w.end_array();
    EXPECT_EQ(out, "prefix[1,2]");

    std::string first;
    json::Writer w2(first);
    w2.begin_array();
    const auto at_start = w2.mark();
    w2.integer(9);
    w2.rollback(at_start);
    w2.integer(3);
    w2.end_array();
    EXPECT_EQ(first, "[3]");
}

} // namespace
