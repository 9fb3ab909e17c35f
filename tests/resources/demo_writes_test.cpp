// Writes on the demo database over HTTP, every resource that can take them: a row read from the list is
// read by its key, posted back whole as a replace (which stores it unchanged: the same answer, the same
// ETag), copied under a new key, patched, and deleted with its ETag.
#include "support/resource_fixture.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace testing_resources;

class DemoWrites : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        service_ = demo_service("Writable=bancos, bairros, categeqp, modelo, pessoafj\n");
    }
    static void TearDownTestSuite() { service_.reset(); }
    static Answer send(std::string_view method, const std::string& target, std::string_view body = {},
                       std::string_view extra = {}) {
        return service_->client().send(request(
            method, target, auth_header() + "Content-Type: application/json\r\n" + std::string(extra), body));
    }
    static std::unique_ptr<RunningService> service_;
};
std::unique_ptr<RunningService> DemoWrites::service_;

TEST_F(DemoWrites, ARowPostedBackAsReadIsStoredUnchanged) {
    struct Case {
        const char* path;
        const char* key;
        const char* patched; // a text member to patch
    };
    for (const auto& c : {Case{"/bancos", "idbanco", "nomebanco"}, Case{"/bairros", "idbairro", "baiNo"},
                          Case{"/categeqp", "idcateqp", "grupoeqp"}, Case{"/modelo", "idmdl", "nomemdl"},
                          Case{"/pessoafj", "idpess", "cnpj"}}) {
        SCOPED_TRACE(c.path);
        const auto list = send("GET", std::string(c.path) + "?$top=1");
        ASSERT_EQ(list.status, 200) << list.body;
        auto row = boost::json::parse(list.body).as_array().at(0).as_object();
        // Binary columns are not written through the API.
        row.erase("icone");
        const auto key = std::to_string(row.at(c.key).as_int64());
        const auto target = std::string(c.path) + "/" + key;
        const auto read = send("GET", target);
        ASSERT_EQ(read.status, 200);
        EXPECT_EQ(boost::json::parse(read.body).as_object().at(c.key), row.at(c.key));

        const auto put =
            send("PUT", target, boost::json::serialize(row), "If-Match: " + read.header("ETag") + "\r\n");
        ASSERT_EQ(put.status, 200) << put.body;
        EXPECT_EQ(put.body, read.body);
        EXPECT_EQ(put.header("ETag"), read.header("ETag"));

        row[c.key] = 999999;
        const auto copy = send("POST", c.path, boost::json::serialize(row));
        ASSERT_EQ(copy.status, 201) << copy.body;
        EXPECT_EQ(copy.header("Location"), std::string(c.path) + "/999999");
        const auto patched =
            send("PATCH", std::string(c.path) + "/999999", std::string(R"({")") + c.patched + R"(": "Z"})");
        ASSERT_EQ(patched.status, 200) << patched.body;
        EXPECT_EQ(boost::json::parse(patched.body).as_object().at(c.patched), "Z");
        EXPECT_EQ(
            send("DELETE", std::string(c.path) + "/999999", {}, "If-Match: " + copy.header("ETag") + "\r\n")
                .status,
            412);
        EXPECT_EQ(send("DELETE", std::string(c.path) + "/999999", {},
                       "If-Match: " + patched.header("ETag") + "\r\n")
                      .status,
                  200);
        EXPECT_EQ(send("GET", std::string(c.path) + "/999999").status, 404);
    }
}

} // namespace
