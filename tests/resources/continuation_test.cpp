// Pages that continue after the last row, over HTTP against a real SQLite database: a client following the
// next links while another deletes and inserts rows gets every row that existed throughout exactly once,
// and no row twice, whatever the order ($orderby on text without regard to case, descending, with nulls;
// the key's own order); a token is only ever values of the list's order, and one that does not fit it is
// a 400 naming $skiptoken.
#include "db/sqlite_connection.h"
#include "support/resource_fixture.h"
#include "json/values.h"

#include <boost/beast/core/detail/base64.hpp>
#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace testing_resources;

// 1,500 districts: names repeat in upper and lower case, some are null, and so are some numbers.
constexpr const char* kSchema = R"(
CREATE TABLE "Bairros" ("BAI_NU_SEQUENCIAL" int, "UFE_SG" char(2), "BAI_NO" varchar(72), "IdBairro" int NOT NULL PRIMARY KEY);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)
INSERT INTO "Bairros" SELECT CASE WHEN i % 11 = 0 THEN NULL ELSE i % 23 END, CASE WHEN i % 3 = 0 THEN 'SP' ELSE 'RJ' END,
  CASE WHEN i % 13 = 0 THEN NULL WHEN i % 2 = 0 THEN 'bairro ' || (i % 17) ELSE 'BAIRRO ' || (i % 17) END,
  (i * 7919) % 100003 FROM n;
)";

// The keys a page answered; a page that finds no row (every row after the last page's was deleted) has
// none.
std::vector<std::int64_t> ids(const Answer& answer, bool may_be_empty = false) {
    std::vector<std::int64_t> values;
    if (may_be_empty && answer.status == 404) return values;
    EXPECT_EQ(answer.status, 200) << answer.body;
    if (answer.status != 200) return values;
    const auto rows = boost::json::parse(answer.body);
    for (const auto& row : rows.as_array())
        values.push_back(row.at("idbairro").as_int64());
    return values;
}

// The keys in the file now, of every row or of those in SP.
std::vector<std::int64_t> keys_in(const std::filesystem::path& file, bool only_sp = false) {
    auto connection = db::open_sqlite(file);
    auto rows = connection->prepare(only_sp ? "SELECT \"IdBairro\" FROM \"Bairros\" WHERE \"UFE_SG\" = 'SP'"
                                            : "SELECT \"IdBairro\" FROM \"Bairros\"");
    std::vector<std::int64_t> keys;
    while (rows->step())
        keys.push_back(rows->integer(0));
    return keys;
}

std::string next_link(const Answer& answer) {
    const auto link = answer.header("Link");
    if (link.empty()) return {};
    return link.substr(1, link.find('>') - 1);
}

std::string token_of(const std::string& target) {
    const auto at = target.find("$skiptoken=");
    return at == std::string::npos ? std::string() : target.substr(at + 11);
}

std::string decoded(std::string token) {
    namespace b64 = boost::beast::detail::base64;
    std::replace(token.begin(), token.end(), '-', '+');
    std::replace(token.begin(), token.end(), '_', '/');
    std::string out(token.size() * 3 / 4 + 3, '\0');
    out.resize(b64::decode(out.data(), token.data(), token.size()).first);
    return out;
}

std::string encoded(const std::string& bytes) {
    return json::base64url(bytes);
}

// Deletes (through the service, as another client) and inserts (into the file, as another program) rows
// while the reader pages: in a thread of its own, and at least one batch between any two pages.
class Churn {
public:
    explicit Churn(ServiceWithDatabase& db) : db_(db), thread_([this] { run(); }) {}
    ~Churn() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Waits until a batch more than when last asked has been done.
    void await_batch() {
        std::unique_lock lock(mutex_);
        const auto seen = batches_;
        wanted_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return batches_ > seen || failed_; });
    }
    std::set<std::int64_t> deleted() {
        const std::lock_guard lock(mutex_);
        return deleted_;
    }
    std::size_t inserted() {
        const std::lock_guard lock(mutex_);
        return inserted_;
    }
    bool failed() {
        const std::lock_guard lock(mutex_);
        return failed_;
    }

private:
    void run() {
        auto writer = db::open_sqlite(db_.database());
        auto insert = writer->prepare("INSERT INTO \"Bairros\" VALUES (?, 'SP', CASE WHEN ? % 2 = 0 THEN "
                                      "'bairro ' || (? % 17) ELSE NULL END, ?)");
        auto alive = keys_in(db_.database());
        std::uint64_t state = 12345;
        const auto next = [&state](std::uint64_t below) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return (state >> 33) % below;
        };
        std::int64_t fresh = 200000; // above every id of the fixture
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || wanted_; });
                if (stop_) return;
            }
            std::vector<std::int64_t> gone;
            for (int i = 0; i < 4 && !alive.empty(); ++i) {
                const auto at = next(alive.size());
                const auto id = alive[at];
                alive.erase(alive.begin() + static_cast<std::ptrdiff_t>(at));
                if (db_.del("/bairros/" + std::to_string(id)).status != 200) {
                    const std::lock_guard lock(mutex_);
                    failed_ = true;
                }
                gone.push_back(id);
            }
            writer->prepare("BEGIN")->execute();
            for (int i = 0; i < 4; ++i) {
                const auto id = fresh++;
                insert->reset();
                insert->bind_int(1, static_cast<std::int64_t>(next(23)));
                insert->bind_int(2, id);
                insert->bind_int(3, id);
                insert->bind_int(4, id);
                insert->execute();
            }
            writer->prepare("COMMIT")->execute();
            const std::lock_guard lock(mutex_);
            deleted_.insert(gone.begin(), gone.end());
            inserted_ += 4;
            ++batches_;
            wanted_ = batches_ % 3 != 0; // now and then the reader finds the writer idle
            changed_.notify_all();
        }
    }

    ServiceWithDatabase& db_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false, wanted_ = true, failed_ = false;
    std::uint64_t batches_ = 0;
    std::set<std::int64_t> deleted_;
    std::size_t inserted_ = 0;
    std::thread thread_;
};

TEST(Continuation, EveryRowPresentThroughoutComesExactlyOnceWhileOthersDeleteAndInsert) {
    for (const char* first : {"/bairros?$top=97", "/bairros?$orderby=BAI_NO%20desc&$top=61&$count=true",
                              "/bairros?$orderby=BAI_NU_SEQUENCIAL,UFE_SG%20desc&$top=113",
                              "/bairros?$filter=UFE_SG%20eq%20'sp'&$orderby=IdBairro%20desc&$top=29"}) {
        SCOPED_TRACE(first);
        ServiceWithDatabase db(kSchema);
        const bool only_sp = std::string_view(first).find("'sp'") != std::string_view::npos;
        const auto keys = keys_in(db.database(), only_sp);
        std::set<std::int64_t> before(keys.begin(), keys.end());
        std::map<std::int64_t, int> answered;
        std::size_t pages = 0;
        {
            Churn churn(db);
            for (std::string target = first; !target.empty() && pages < 200; ++pages) {
                const auto answer = db.get(target);
                for (const auto id : ids(answer, pages > 0))
                    ++answered[id];
                target = next_link(answer);
                if (!target.empty()) {
                    EXPECT_FALSE(token_of(target).empty()) << target;
                    EXPECT_EQ(target.find("$skip="), std::string::npos) << target;
                }
                churn.await_batch();
            }
            EXPECT_FALSE(churn.failed());
            for (const auto id : churn.deleted())
                before.erase(id);
            EXPECT_GT(churn.inserted(), 0u);
        }
        EXPECT_GT(pages, 5u);
        for (const auto id : before)
            EXPECT_EQ(answered[id], 1) << "row " << id << " was there throughout";
        for (const auto& [id, times] : answered)
            EXPECT_LE(times, 1) << "row " << id << " came twice";
    }
}

// The same pages as $skip gives them, where nothing changes; a page with a continuation counts all rows.
TEST(Continuation, WithoutChangesTheSamePagesAsSkip) {
    ServiceWithDatabase db(kSchema);
    const std::string query = "/bairros?$orderby=BAI_NO%20desc,BAI_NU_SEQUENCIAL&$top=200&$count=true";
    std::string target = query;
    for (int page = 0; !target.empty(); ++page) {
        const auto answer = db.get(target);
        EXPECT_EQ(answer.header("X-Total-Count"), "1500");
        EXPECT_EQ(ids(answer), ids(db.get(query + "&$skip=" + std::to_string(page * 200)))) << target;
        target = next_link(answer);
    }
}

TEST(Continuation, ATokenThatDoesNotFitTheOrderIs400NamingTheOption) {
    ServiceWithDatabase db(kSchema);
    const auto token = token_of(next_link(db.get("/bairros?$top=3")));
    ASSERT_FALSE(token.empty());
    const auto payload = decoded(token); // the order's digest, then the key's value: "i<id>;"
    ASSERT_GT(payload.size(), 16u);
    ASSERT_EQ(payload[16], 'i') << payload;
    EXPECT_EQ(db.get("/bairros?$top=3&$skiptoken=" + token).status, 200);
    const auto digest = payload.substr(0, 16);
    const std::string refused = "$skiptoken: the token does not continue this list's order";
    const std::string not_ours = "$skiptoken: not a continuation of this list";
    const std::pair<std::string, std::string> cases[] = {
        {"/bairros?$orderby=BAI_NO&$top=3&$skiptoken=" + token, refused},   // another order
        {"/bairros?$orderby=IdBairro%20desc&$skiptoken=" + token, refused}, // another direction
        {"/bairros?$skiptoken=" + encoded(digest + "t7:1 OR 1"), refused},  // a text for an integer
        {"/bairros?$skiptoken=" + encoded(digest + "i1;i2;"), refused},     // a value too many
        {"/bairros?$skiptoken=" + encoded(digest), refused},                // none
        {"/bairros?$skiptoken=" + encoded(digest + "i99999999999999999999;"), refused},
        {"/bairros?$skiptoken=" + encoded(digest + "i1"), refused},
        {"/bairros?$skiptoken=" + token + "A", not_ours},
        {"/bairros?$skiptoken=", not_ours},
        {"/bairros?$skiptoken=%27%3B--", not_ours},
        {"/bairros?$skiptoken=" + token + "%3D", not_ours},
        {"/bairros?$skiptoken=" + std::string(7000, 'A'), not_ours},
    };
    for (const auto& [target, message] : cases) {
        const auto answer = db.get(target);
        EXPECT_EQ(answer.status, 400) << target;
        EXPECT_EQ(answer.body, message) << target;
    }
    // A text value is only ever a value: the rows after it in the order, whatever it holds.
    const auto by_name = decoded(token_of(next_link(db.get("/bairros?$orderby=BAI_NO&$top=3"))));
    const std::string value = "x' OR 1=1 --";
    const auto forged = by_name.substr(0, 16) + "t" + std::to_string(value.size()) + ":" + value + "i0;";
    const auto answer = db.get("/bairros?$orderby=BAI_NO&$select=BAI_NO&$skiptoken=" + encoded(forged));
    EXPECT_EQ(answer.status, 404) << answer.body; // no name sorts after "X' OR..." without regard to case
    const auto early = by_name.substr(0, 16) + "t1:bi0;";
    EXPECT_EQ(ids(db.get("/bairros?$orderby=BAI_NO&$skiptoken=" + encoded(early) + "&$top=500")).size(),
              500u);
}

} // namespace
