// The query dictionary and percent-decoding rules.
#include "http/query.h"

#include <gtest/gtest.h>

namespace {

struct QueryCase {
    const char* query;
    http::QueryDict expected;
};

class QueryDictionary : public testing::TestWithParam<QueryCase> {};

TEST_P(QueryDictionary, DecodesPiecesThenSplitsAtFirstEquals) {
    EXPECT_EQ(http::parse_query(GetParam().query), GetParam().expected) << GetParam().query;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryDictionary,
    testing::Values(QueryCase{"a=1&a=2&b", {{"a", "2"}, {"", "b"}}}, // last wins; no "=" gives the empty name
                    QueryCase{"x=%C3%A9", {{"x", "\xC3\xA9"}}},      // UTF-8 bytes
                    QueryCase{"x=1%262", {{"x", "1&2"}}},            // encoded "&" stays in the value
                    QueryCase{"a%3Db=c", {{"a", "b=c"}}},            // encoded "=" in a name splits there
                    QueryCase{"x=50%%", {{"x", "50%"}}},             // "%%" is a percent sign
                    QueryCase{"x=a+b", {{"x", "a b"}}},              // "+" is a blank
                    QueryCase{"x=1=2", {{"x", "1=2"}}},              // only the first "=" splits
                    QueryCase{"Nome=x&nome=y", {{"Nome", "x"}, {"nome", "y"}}}, // names keep their case
                    QueryCase{"x=\"a&b\"&y=2", {{"x", "\"a&b\""}, {"y", "2"}}}, // "&" inside quotes
                    QueryCase{"\"x=1", {{"x", "1"}}},                  // leading quote of a piece dropped
                    QueryCase{"a=1\r\nb=2", {{"a", "1"}, {"b", "2"}}}, // line ends end pieces
                    QueryCase{"x=", {{"x", ""}}},                      // empty value
                    QueryCase{"a=1&&b=2", {{"a", "1"}, {"b", "2"}}},   // empty pieces are skipped
                    QueryCase{"", {}},
                    QueryCase{"x=%FF", {{"x", "\xEF\xBF\xBD"}}})); // not UTF-8: replacement character

TEST(PercentDecode, MalformedEscapeFails) {
    for (const char* bad : {"%zz", "%", "%4", "a%G1", "%%%"})
        EXPECT_THROW(http::percent_decode(bad), text::EncodingError) << bad;
    EXPECT_THROW(http::parse_query("a=1&b=%zz"), text::EncodingError);
    EXPECT_EQ(http::percent_decode("%41"), "A");
    EXPECT_EQ(http::percent_decode_lenient("/a/%zz/%41"), "/a/%zz/A");
}

} // namespace
