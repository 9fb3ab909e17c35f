// gzip for clients that ask for it: which Accept-Encoding headers ask, and that what is sent inflates to
// the answer's bytes.
#include "http/compression.h"
#include "support/gunzip.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::gunzip;

TEST(Compression, WhichHeadersAcceptGzip) {
    for (const char* yes :
         {"gzip", "GZIP", "deflate, gzip", "gzip;q=0.5", "br;q=1.0, gzip ; q=0.1", "x-gzip", "*", "*;q=0.1",
          "gzip, *;q=0", "gzip;q=0.5, identity;q=0.5", "identity;q=0.2, gzip"})
        EXPECT_TRUE(http::accepts_gzip(yes)) << yes;
    for (const char* no : {"", "identity", "deflate, br", "gzip;q=0", "gzip; q=0.000", "*;q=0", "gzip;q=0, *",
                           "gzipx", "x-gzip;q=0", "gzip;q=0.2, identity", "identity;q=0.9, *;q=0.5"})
        EXPECT_FALSE(http::accepts_gzip(no)) << no;
}

TEST(Compression, GzipInflatesToTheSameBytes) {
    std::string json = "[";
    for (int i = 0; i < 2000; ++i)
        json += R"({"idbairro":)" + std::to_string(i) + R"(,"baiNo":"Bairro"},)";
    json.back() = ']';
    const auto member = http::gzip(json);
    EXPECT_LT(member.size(), json.size() / 5);
    EXPECT_EQ(gunzip(member), json);
    EXPECT_EQ(gunzip(http::gzip("")), "");
}

} // namespace
