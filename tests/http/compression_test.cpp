// Compressed answers for clients that ask for them: which coding each Accept-Encoding header gets, and
// that what is sent decodes to the answer's bytes (gzip by zlib, zstd by libzstd's decoder).
#include "http/compression.h"
#include "support/gunzip.h"

#include <gtest/gtest.h>
#include <zstd.h>

#include <string>

namespace {

using http::Coding;
using testing_support::gunzip;

// The highest quality wins. On a tie zstd goes before gzip and gzip before identity, so
// "zstd;q=0.5, gzip;q=0.5" gives zstd. "*" sets the quality only of codings the header doesn't
// name: "gzip;q=0, *" still rules gzip out. Identity left unnamed beats no accepted coding,
// however low its quality.
TEST(Compression, WhichCodingEachHeaderAsksFor) {
    const struct {
        const char* header;
        Coding coding;
    } cases[] = {
        // gzip alone, as Excel and Power BI ask.
        {"gzip", Coding::gzip},
        {"GZIP", Coding::gzip},
        {"deflate, gzip", Coding::gzip},
        {"gzip;q=0.5", Coding::gzip},
        {"br;q=1.0, gzip ; q=0.1", Coding::gzip},
        {"x-gzip", Coding::gzip},
        {"gzip;q=0.5, identity;q=0.5", Coding::gzip},
        {"identity;q=0.2, gzip", Coding::gzip},
        {"", Coding::identity},
        {"identity", Coding::identity},
        {"deflate, br", Coding::identity},
        {"gzip;q=0", Coding::identity},
        {"gzip; q=0.000", Coding::identity},
        {"*;q=0", Coding::identity},
        {"gzipx", Coding::identity},
        {"x-gzip;q=0", Coding::identity},
        {"gzip;q=0.2, identity", Coding::identity},
        {"identity;q=0.9, *;q=0.5", Coding::identity},
        // "*" names both codings, and the smaller answer wins the tie.
        {"*", Coding::zstd},
        {"*;q=0.1", Coding::zstd},
        {"gzip, *;q=0", Coding::gzip},
        {"gzip;q=0, *", Coding::zstd},
        {"*;q=0.5, gzip;q=0.6", Coding::gzip},
        // zstd, as browsers and curl ask, weighed by quality.
        {"gzip, deflate, br, zstd", Coding::zstd},
        {"ZSTD", Coding::zstd},
        {"zstd;q=0.5, gzip", Coding::gzip},
        {"zstd;q=0.5, gzip;q=0.5", Coding::zstd},
        {"gzip;q=0.9, zstd;q=0.8, identity;q=0.1", Coding::gzip},
        {"zstd;q=0, *", Coding::gzip},
        {"zstd;q=0, gzip;q=0", Coding::identity},
        {"zstd;q=0.4, identity;q=0.5", Coding::identity},
        {"zstd;q=0.5, identity;q=0.5", Coding::zstd},
        {"zstd;q=0.1, zstd", Coding::zstd},
        {"zstdx, gzip;q=0.3", Coding::gzip},
    };
    for (const auto& c : cases)
        EXPECT_EQ(http::choose_coding(c.header), c.coding) << c.header;
}

std::string sample_json() {
    std::string json = "[";
    for (int i = 0; i < 2000; ++i)
        json += R"({"idbairro":)" + std::to_string(i) + R"(,"baiNo":"Bairro"},)";
    // Each object ends in a comma, so the last one is overwritten to close the array. This relies
    // on the loop having run: with no objects it would replace the "[".
    json.back() = ']';
    return json;
}

TEST(Compression, GzipInflatesToTheSameBytes) {
    const auto json = sample_json();
    const auto member = http::gzip(json);
    // The round trip alone would also pass for data stored uncompressed; the repetitive sample
    // must shrink below a fifth.
    EXPECT_LT(member.size(), json.size() / 5);
    EXPECT_EQ(gunzip(member), json);
    // An empty answer must still give a complete gzip member.
    EXPECT_EQ(gunzip(http::gzip("")), "");
}

TEST(Compression, ZstdDecodesToTheSameBytesAndNamesItsSize) {
    for (const auto& json : {sample_json(), std::string()}) {
        const auto frame = http::zstd(json);
        // The 32 leaves room for the frame's own bytes: for the empty answer the bound is 0 / 5 +
        // 32 = 32.
        EXPECT_LT(frame.size(), json.size() / 5 + 32);
        // Unknown size and error come back as huge sentinel values, so they fail here too.
        ASSERT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), json.size());
        std::string back(json.size(), '\0');
        const auto size = ZSTD_decompress(back.data(), back.size(), frame.data(), frame.size());
        // Errors are returned in the size itself, so this must stop the test before the resize
        // uses it.
        ASSERT_FALSE(ZSTD_isError(size)) << ZSTD_getErrorName(size);
        back.resize(size);
        EXPECT_EQ(back, json);
    }
}

} // namespace
