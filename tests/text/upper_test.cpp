// Upper-casing shared by ZUPPER and the filter builder: one for one per code point, bytes that are not
// UTF-8 kept.
#include "text/upper.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UpperCase {
    const char* input;
    const char* expected;
};

class UpperCaseTable : public ::testing::TestWithParam<UpperCase> {};

TEST_P(UpperCaseTable, MapsEachCodePointToItsSimpleUpperCase) {
    EXPECT_EQ(text::upper_case(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Upper, UpperCaseTable,
                         ::testing::Values(UpperCase{"", ""}, UpperCase{"itaú unibanco", "ITAÚ UNIBANCO"},
                                           UpperCase{"abc XYZ 123 -+*%_", "ABC XYZ 123 -+*%_"},
                                           UpperCase{"ção", "ÇÃO"}, UpperCase{"d'ávila", "D'ÁVILA"},
                                           // no full mapping: ß does not grow into SS
                                           UpperCase{"straße", "STRAßE"}, UpperCase{"ÿ", "Ÿ"},
                                           UpperCase{"ǆ", "Ǆ"},
                                           // the encoded length may change: 2 bytes -> 1, 2 -> 3
                                           UpperCase{"ı", "I"}, UpperCase{"ɐ", "Ɐ"},
                                           // beyond the BMP
                                           UpperCase{"𐐨", "𐐀"},
                                           // ill-formed bytes pass unchanged, the rest is still cased
                                           UpperCase{"a\xFFz", "A\xFFZ"}, UpperCase{"x\xC3", "X\xC3"},
                                           UpperCase{"\xE0\x80\xAFz", "\xE0\x80\xAFZ"}));

} // namespace

namespace {

int sign(int v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// The comparison without allocation orders every pair as comparing the upper-cased copies does: ASCII
// only, non-ASCII first or late, prefixes, bytes that are not UTF-8, letters whose upper case is longer.
TEST(UpperCompare, OrdersLikeComparingUpperCasedCopies) {
    const std::string texts[] = {"",
                                 "a",
                                 "A",
                                 "ab",
                                 "aB ",
                                 "abc",
                                 "b",
                                 "z",
                                 "[",
                                 "_",
                                 "s\xC3\xA3o",
                                 "S\xC3\x83O",
                                 "s\xC3\xA3o paulo",
                                 "sao",
                                 "\xC3\xA7",
                                 "\xC3\x87",
                                 "\xC3\xA7"
                                 "a",
                                 "\xFF",
                                 "a\xFF",
                                 "a\x80z",
                                 "\xC9\x90",
                                 "\xE1\xBA\x9E",
                                 "\xC3\x9F",
                                 "i\xCC\x87",
                                 "\xF0\x9F\x98\x80"};
    for (const auto& a : texts)
        for (const auto& b : texts)
            EXPECT_EQ(text::compare_upper_case(a, b), sign(text::upper_case(a).compare(text::upper_case(b))))
                << '"' << a << "\" vs \"" << b << '"';
}

} // namespace
