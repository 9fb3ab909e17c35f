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

// A value exactly halfway between two 15-digit numbers is rounded away from zero, on the exact binary
// value: widened single-precision values often end in such a 5 at the sixteenth digit.
TEST(JsonNumber, ExactTiesRoundAwayFromZero) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {
        {1550.3f, "1550.30004882813"}, // 1550.300048828125
        {-1697.3f, "-1697.30004882813"},
        {1550.355712890625, "1550.35571289063"},
        {-3331.459228515625, "-3331.45922851563"},
        {220.7486572265625, "220.748657226563"},
        {4.359283447265625, "4.35928344726563"},
        {0.05872344970703125, "0.0587234497070313"},
        {0.005161285400390625, "0.00516128540039063"},
        {2.384185791015625e-05, "2.38418579101563E-5"},
        {-2.384185791015625e-07, "-2.38418579101563E-7"},
        {361.1907958984375, "361.190795898438"}, // an odd fifteenth digit: up under either rule
        {1234567890123445.0, "1.23456789012345E15"},
        {12345678901234450.0, "1.23456789012345E16"},
        {-999999999999999.5, "-1E15"}, // the carry makes a new digit
    };
    for (const auto& c : cases)
        EXPECT_EQ(number(c.in), c.out) << "value " << c.in;
}

// Doubles whose shortest decimal form ends in a 5 at the sixteenth digit but which lie just off the
// halfway point: the side they lie on decides, not the 5.
TEST(JsonNumber, NearTiesRoundByTheExactValue) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {
        {2.000000000000005, "2"}, // 2.0000000000000048849...
        {-2.000000000000005, "-2"},
        {9.999999999999995, "9.99999999999999"}, // 9.9999999999999946709...
        {123.4567890123455, "123.456789012345"}, // 123.45678901234549584...
        {1.234567890123425e-10, "1.23456789012342E-10"},
        {1.000000000000005, "1.00000000000001"},   // 1.0000000000000051070...
        {-5.000000000000005, "-5.00000000000001"}, // 5.0000000000000053290...
        {123.4567890123445, "123.456789012345"},   // 123.45678901234450108...
        {0.0001000000000000005, "0.000100000000000001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(number(c.in), c.out) << "value " << c.in;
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
