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
