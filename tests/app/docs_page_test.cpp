// GET /docs and its files over HTTP on loopback: behind the credentials like every route, with the page's
// Content-Security-Policy, an ETag that a matching If-None-Match turns into a bodiless 304, immutable
// caching for the files the page names, the compression any large answer gets, and a client's rights.
// The page in a real browser is tests/docs/browser/docs_page_test.mjs.
#include "app/docs_page.h"
#include "support/gunzip.h"
#include "support/service_fixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using namespace testing_http;

// The files the page names: "/docs/<name>" in its src and href attributes.
std::set<std::string> named_files(const std::string& page) {
    // A set, so a file the page names in several places counts once, and the size checked below is
    // the number of distinct names.
    std::set<std::string> names;
    // The group takes what stands between "/docs/" and the closing quote: src="/docs/a.js" gives
    // a.js, while a bare "/docs" does not match. The raw string needs its own delimiter because
    // the pattern itself holds )" and would end there.
    const std::regex attribute(R"re((?:src|href)="/docs/([^"]+)")re");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), attribute); it != std::sregex_iterator();
         ++it)
        names.insert((*it)[1].str());
    return names;
}

TEST(DocsPage, ThePageAndEveryFileItNamesAreServedWithTheirPolicyAndCaching) {
    RunningService service;
    auto client = service.client();
    const auto page = client.send(request("GET", "/docs", auth_header()));
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.header("Content-Security-Policy"), app::kDocsContentSecurityPolicy);
    // With no-cache a browser may store the page but must ask again before using it, so it learns
    // of new file names at once. The files can be immutable for a year because changed contents
    // come under another name.
    EXPECT_EQ(page.header("Cache-Control"), "private, no-cache");

    const auto names = named_files(page.body);
    // The library's script and style sheet, the page's own, the icon and the library's licence texts.
    ASSERT_EQ(names.size(), 8u) << page.body;
    // Collected over the loop and compared as a whole afterwards: each expected type must occur at
    // least once and no other may, without tying a type to a name.
    std::set<std::string> types;
    for (const auto& name : names) {
        const auto file = client.send(request("GET", "/docs/" + name, auth_header()));
        ASSERT_EQ(file.status, 200) << name;
        EXPECT_EQ(file.header("Cache-Control"), "private, max-age=31536000, immutable") << name;
        EXPECT_EQ(file.header("Content-Security-Policy"), app::kDocsContentSecurityPolicy) << name;
        EXPECT_EQ(file.header("X-Content-Type-Options"), "nosniff") << name;
        // Named after its contents: the name holds the ETag's hash.
        const auto etag = file.header("ETag");
        // Two quotes and at least one character between them. An empty tag would leave an empty
        // string to search for, which is found in every name, and the next check would prove
        // nothing.
        ASSERT_GE(etag.size(), 3u) << name;
        // Strips the quotes: "ab12" with them has 6 characters, and substr(1, 4) leaves ab12.
        EXPECT_NE(name.find(etag.substr(1, etag.size() - 2)), std::string::npos) << name << " " << etag;
        EXPECT_FALSE(file.body.empty()) << name;
        types.insert(file.header("Content-Type"));
    }
    EXPECT_EQ(types, (std::set<std::string>{"text/javascript; charset=utf-8", "text/css; charset=utf-8",
                                            "image/png", "text/plain; charset=utf-8"}));
}

TEST(DocsPage, AMatchingIfNoneMatchAnswers304WithoutABody) {
    RunningService service;
    auto client = service.client();
    const auto page = client.send(request("GET", "/docs", auth_header()));
    const auto etag = page.header("ETag");
    // The tag starts with its quote, so it is a strong one, and putting W/ before it below makes
    // the weak form of the same tag.
    ASSERT_EQ(etag.front(), '"');
    // The tag alone, its weak form, second in a list, and the star that matches whatever the
    // page's tag is.
    for (const std::string& header : {etag, "W/" + etag, "\"other\", " + etag, std::string("*")}) {
        const auto again =
            client.send(request("GET", "/docs", auth_header() + "If-None-Match: " + header + "\r\n"));
        EXPECT_EQ(again.status, 304) << header;
        EXPECT_TRUE(again.body.empty()) << header;
        EXPECT_FALSE(again.has("Content-Length")) << header;
        EXPECT_EQ(again.header("ETag"), etag) << header;
        EXPECT_EQ(again.header("Cache-Control"), "private, no-cache") << header;
    }
    // A tag that does not match must bring the whole page again, not a 304.
    const auto changed = client.send(request("GET", "/docs", auth_header() + "If-None-Match: \"other\"\r\n"));
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body, page.body);
}

TEST(DocsPage, TheLibraryIsCompressedForAClientThatAcceptsGzip) {
    RunningService service;
    auto client = service.client();
    const auto page = client.send(request("GET", "/docs", auth_header()));
    // Found by its start and end, since the part between changes with the contents.
    std::string bundle;
    for (const auto& name : named_files(page.body))
        if (name.starts_with("swagger-ui-bundle.") && name.ends_with(".js")) bundle = name;
    ASSERT_FALSE(bundle.empty()) << page.body;
    const auto plain = client.send(request("GET", "/docs/" + bundle, auth_header()));
    const auto packed =
        client.send(request("GET", "/docs/" + bundle, auth_header() + "Accept-Encoding: gzip\r\n"));
    ASSERT_EQ(packed.status, 200);
    EXPECT_EQ(packed.header("Content-Encoding"), "gzip");
    EXPECT_LT(packed.body.size(), plain.body.size() / 2);
    // The smaller size alone could come from a truncated answer; unpacking must give back the
    // plain bytes exactly.
    EXPECT_EQ(testing_support::gunzip(packed.body), plain.body);
}

TEST(DocsPage, AnUnknownFileIsNotFoundAndNothingIsServedWithoutCredentials) {
    RunningService service;
    auto client = service.client();
    // The name without its hash is not one the page uses, so it is unknown even with credentials.
    const auto missing = client.send(request("GET", "/docs/swagger-ui.css", auth_header()));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "Not Found");
    // The second target is the one that was 404 above: without credentials it answers 401, so a
    // refusal does not tell whether a file exists.
    for (const char* target : {"/docs", "/docs/swagger-ui.css"}) {
        auto fresh = service.client();
        const auto refused = fresh.send(request("GET", target));
        EXPECT_EQ(refused.status, 401) << target;
        EXPECT_EQ(refused.body, "Authorization not found") << target;
    }
}

TEST(DocsPage, AClientOpensThePageOnlyWithTheRightToIt) {
    // The reader's Allow names only /docs, yet the files under it must open too. The lister's
    // password is right but its list lacks the page, hence 403 and not 401.
    RunningService service(default_settings() + "[Client reader]\nPassword=r34der\n"
                                                "Allow=GET /docs, GET /openapi.json, GET /bancos\n"
                                                "[Client lister]\nPassword=l1ster\nAllow=GET /bancos\n");
    auto client = service.client();
    const auto page = client.send(request("GET", "/docs", auth_header("reader", "r34der")));
    ASSERT_EQ(page.status, 200);
    for (const auto& name : named_files(page.body))
        EXPECT_EQ(client.send(request("GET", "/docs/" + name, auth_header("reader", "r34der"))).status, 200)
            << name;
    EXPECT_EQ(client.send(request("GET", "/openapi.json", auth_header("reader", "r34der"))).status, 200);
    const auto refused = client.send(request("GET", "/docs", auth_header("lister", "l1ster")));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body, "client \"lister\" may not GET /docs");
}

TEST(DocsPage, IfNoneMatchNamesTheTagInItsList) {
    // Checks the header parsing directly against the tag "abc": spaces and tabs around entries are
    // skipped and W/ is ignored, but a tag must match whole and with its quotes, so "abcd", a bare
    // abc and the pieces "ab" and "c" all fail.
    const struct {
        const char* header;
        bool matches;
    } cases[] = {
        {"\"abc\"", true},
        {"W/\"abc\"", true},
        {" \"x\" ,\t\"abc\" ", true},
        {"*", true},
        {"", false},
        {"\"abcd\"", false},
        {"abc", false},
        {"\"ab\", \"c\"", false},
        {"\"x\", W/\"y\"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::none_match(c.header, "\"abc\""), c.matches) << c.header;
}

} // namespace
