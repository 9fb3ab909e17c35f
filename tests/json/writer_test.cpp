// Writer: the number format, the escape table and the separators of nested values.
#include "json/writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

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
        // Beyond 10^15 and below 10^-7, where the shortest form is the starting point.
        {6.756215660027015e+18, "6.75621566002702E18"}, // 6756215660027015168
        {8.934490588780955e+20, "8.93449058878095E20"}, // 893449058878095491072
        {7.218991505886775e-09, "7.21899150588678E-9"},
        {-3.300846720580675e-14, "-3.30084672058067E-14"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(number(c.in), c.out) << "value " << c.in;
}

// The number rule against the exact decimal expansion of the double (std::to_chars with enough digits
// writes it in full), rounded half up by hand, over values of every kind: any bit pattern, widened
// single-precision values, short decimals, values at or next to a halfway point, big integers.
TEST(JsonNumber, AgreesWithTheExactDecimalExpansion) {
    // The expected digits (at most 15, no trailing zeros) and the number of digits before the point.
    const auto expected = [](double v, std::string& digits, int& point) {
        char text[900];
        const auto res =
            std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::scientific, 800);
        const std::string_view all(text, static_cast<std::size_t>(res.ptr - text));
        const auto e = all.find('e');
        digits.assign(1, all[0]);
        digits.append(all.substr(2, e - 2));
        point = std::stoi(std::string(all.substr(e + 1))) + 1;
        const bool up = digits[15] >= '5'; // the exact rest is at least one half
        digits.resize(15);
        for (int i = 14; up; --i) {
            if (i < 0) {
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++point;
                break;
            }
            if (digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
            } else {
                ++digits[static_cast<std::size_t>(i)];
                break;
            }
        }
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
    };
    // The digits and point that the text shows, and whether its notation is the one the rule picks.
    const auto shown = [](std::string text, std::string& digits, int& point) {
        if (text[0] == '-') text.erase(0, 1);
        const auto e = text.find('E');
        int exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
        std::string mantissa = text.substr(0, e);
        const auto dot = mantissa.find('.');
        int before = static_cast<int>(dot == std::string::npos ? mantissa.size() : dot);
        if (dot != std::string::npos) mantissa.erase(dot, 1);
        const auto first = mantissa.find_first_not_of('0');
        digits = mantissa.substr(first);
        while (digits.size() > 1 && digits.back() == '0')
            digits.pop_back();
        point = before - static_cast<int>(first) + exponent;
        const bool fixed = point >= -3 && point <= 15;
        return fixed == (e == std::string::npos);
    };

    std::mt19937_64 random(20240305);
    std::vector<double> values;
    for (int i = 0; i < 40000; ++i) {
        const std::uint64_t bits = random();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) values.push_back(any);
        float single;
        const auto single_bits = static_cast<std::uint32_t>(random());
        std::memcpy(&single, &single_bits, sizeof single);
        if (std::isfinite(single)) values.push_back(single);
        // Short decimals, such as money.
        values.push_back(
            static_cast<double>(static_cast<std::int64_t>(random() % 2'000'000'000) - 1'000'000'000) /
            std::pow(10.0, static_cast<double>(random() % 9)));
        // Sixteen digits ending in 5: on a halfway point when exact, next to it otherwise.
        const auto sixteen = (1'000'000'000'000'000 + random() % 9'000'000'000'000'000) / 10 * 10 + 5;
        values.push_back(
            std::stod(std::to_string(sixteen) + "e" + std::to_string(static_cast<int>(random() % 60) - 40)));
        // Halfway points of single precision: m / 2^K with m * 5^K of sixteen digits.
        const int scale = 1 + static_cast<int>(random() % 22);
        const auto low = static_cast<std::uint64_t>(std::ceil(1e15 / std::pow(5.0, scale)));
        const auto high = std::max(low, static_cast<std::uint64_t>(1e16 / std::pow(5.0, scale)));
        values.push_back(std::ldexp(static_cast<double>((low + random() % (high - low + 1)) | 1), -scale));
        values.push_back(static_cast<double>(random() % 100'000'000'000'000'000));
    }
    int mismatches = 0;
    for (const double v : values) {
        if (v == 0) continue;
        std::string want, got;
        int want_point = 0, got_point = 0;
        expected(v, want, want_point);
        const std::string text = number(v);
        const bool notation = shown(text, got, got_point);
        const bool sign = (text[0] == '-') == std::signbit(v);
        if (want != got || want_point != got_point || !notation || !sign) {
            if (++mismatches <= 10)
                ADD_FAILURE() << std::hexfloat << v << std::defaultfloat << " written " << text
                              << ", expected digits " << want << " with " << want_point
                              << " before the point";
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << values.size();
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

// Plain bytes are copied eight and sixteen at a time and the rest of a text is read from its last eight
// bytes: whatever needs an escape is found wherever it falls among those blocks, at their edges, in a
// text's last bytes and in texts shorter than a block.
TEST(JsonEscape, AnythingToEscapeIsFoundAtEveryPositionOfTextsOfEveryLength) {
    struct Special {
        std::string in;
        const char* out;
    } specials[] = {
        {"\"", R"(\")"},
        {"\\", R"(\\)"},
        {"/", R"(\/)"},
        {"\n", R"(\n)"},
        {std::string(1, '\0'), R"(\u0000)"},
        {"\x1F", R"(\u001F)"},
        {"\x7F", "\x7F"}, // DEL and the blank stand for themselves
        {" ", " "},
        {"\xC3\xA3", R"(\u00E3)"},
        {"\xE2\x82\xAC", R"(\u20AC)"},
        {"\xF0\x9F\x98\x80", R"(\uD83D\uDE00)"},
        {"\xFF", R"(\uFFFD)"},
        {"\x80", R"(\uFFFD)"},
        {"\xE2\x82", R"(\uFFFD)"}, // cut short: the plain byte after it stays
        {"\xED\xA0\x80", R"(\uFFFD\uFFFD\uFFFD)"},
    };
    const std::string plain = "Az09~!@#$%^&*()_+-=[]{}|;:',.<>?`azAZ09abcdefghij";
    for (const auto& special : specials) {
        for (std::size_t length = 0; length <= 40; ++length) {
            for (std::size_t at = 0; at <= length; ++at) {
                const std::string before = plain.substr(0, at), after = plain.substr(at, length - at);
                EXPECT_EQ(escaped(before + special.in + after), before + special.out + after)
                    << "special " << special.out << " at " << at << " of " << length;
            }
        }
    }
    // Two at once, across the edge of every block.
    std::string text(48, 'x'), expected;
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        std::string t = text;
        t[at] = '/';
        t[at + 1] = '\x01';
        EXPECT_EQ(escaped(t), std::string(at, 'x') + R"(\/\u0001)" + std::string(text.size() - at - 2, 'x'));
    }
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

// The writer gathers text in a buffer of its own: texts far bigger than it, and a return to a point that
// lies before text already handed on to the output, come out the same.
TEST(JsonWriter, ValuesBiggerThanItsBufferAndRollbackPastWhatItHandedOn) {
    std::string big;
    for (int i = 0; i < 4000; ++i)
        big += "S\xC3\xA3o Paulo/SP ";
    std::string out;
    json::Writer w(out);
    w.begin_array();
    w.string("a");
    w.string(big);
    w.integer(7);
    const auto mark = w.mark();
    for (int i = 0; i < 3000; ++i)
        w.string("discarded text");
    w.rollback(mark);
    w.boolean(false);
    w.end_array();
    EXPECT_EQ(out, "[\"a\",\"" + escaped(big) + "\",7,false]");
    EXPECT_NE(out.find("S\\u00E3o Paulo\\/SP S\\u00E3o"), std::string::npos);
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
