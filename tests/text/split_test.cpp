// The one splitter: every piece between separators, empty ones included, so that each list rule decides
// what an empty piece means.
#include "text/split.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> out;
    for (const auto piece : text::split(text, separator))
        out.push_back(piece);
    return out;
}

TEST(Split, GivesEveryPieceBetweenSeparatorsEmptyOnesIncluded) {
    using List = std::vector<std::string_view>;
    EXPECT_EQ(pieces("", ','), List{""});
    EXPECT_EQ(pieces("a", ','), List{"a"});
    EXPECT_EQ(pieces("a,b", ','), (List{"a", "b"}));
    EXPECT_EQ(pieces("a,,b", ','), (List{"a", "", "b"}));
    EXPECT_EQ(pieces(",a,", ','), (List{"", "a", ""}));
    EXPECT_EQ(pieces(",", ','), (List{"", ""}));
    EXPECT_EQ(pieces("/bancos//:id/", '/'), (List{"", "bancos", "", ":id", ""}));
    // The pieces are views into the text itself.
    const std::string_view text = "x&y";
    EXPECT_EQ(pieces(text, '&').back().data(), text.data() + 2);
}

} // namespace
