// Paging through the demo database's persons and invoices over HTTP: following the next-page links from
// the first page collects every row exactly once, and the count says how many there are.
#include "support/resource_fixture.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

using namespace testing_resources;

// The service is static because gtest builds a new fixture object for every test: the suite starts
// it once and releases it after the last test, so tests added here share its state.
class DemoPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service_ = demo_service(); }
    static void TearDownTestSuite() { service_.reset(); }
    static std::unique_ptr<RunningService> service_;
};
std::unique_ptr<RunningService> DemoPages::service_;

TEST_F(DemoPages, FollowingTheLinksCollectsEveryRowOnce) {
    struct Case {
        const char* first;
        const char* key;
    };
    // In these lists $top is the size of a page, not a limit on the whole: the links go on past
    // 500 rows until the list ends.
    for (const auto& c : {Case{"/pessoafj?$top=500&$count=true&$select=IdPess,CNPJ", "idpess"},
                          Case{"/viewnotas001?ESTADO=rj&$top=500&$count=true&$select=IdNota", "idnota"}}) {
        SCOPED_TRACE(c.first);
        // A multiset keeps repeats, so a row that came twice shows as a difference from the set
        // built below.
        std::multiset<std::int64_t> seen;
        std::string total;
        std::size_t pages = 0;
        for (std::string target = c.first; !target.empty() && pages < 100; ++pages) {
            const auto answer = service_->client().send(request("GET", target, auth_header()));
            ASSERT_EQ(answer.status, 200) << target << ": " << answer.body;
            const auto rows = boost::json::parse(answer.body);
            EXPECT_LE(rows.as_array().size(), 500u);
            for (const auto& row : rows.as_array())
                seen.insert(row.at(c.key).as_int64());
            // The first page's count is the reference for the later ones. Were the header missing,
            // total would stay empty and equal no row count at the end.
            if (total.empty()) total = answer.header("X-Total-Count");
            EXPECT_EQ(answer.header("X-Total-Count"), total);
            const auto link = answer.header("Link");
            // Takes what stands between the angle brackets: in "</a?x>" the '>' is at 5, so four
            // characters from 1 give "/a?x". No header ends the loop.
            target = link.empty() ? std::string() : link.substr(1, link.find('>') - 1);
        }
        EXPECT_EQ(std::to_string(seen.size()), total);
        EXPECT_EQ(std::set<std::int64_t>(seen.begin(), seen.end()).size(), seen.size()) << "a row came twice";
        EXPECT_GT(pages, 2u);
    }
}

} // namespace
