// The HTTP front over real loopback connections: every answer the front gives by itself, the order of
// the pipeline steps, persistent connections, limits and the error page.
#include "support/service_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <latch>
#include <thread>

namespace {

using namespace testing_http;

constexpr const char* kText = "text/html; charset=utf-8";

const char* const kCorsHeaders[] = {"Access-Control-Allow-Origin", "Access-Control-Allow-Credentials",
                                    "Access-Control-Allow-Headers", "Access-Control-Allow-Methods",
                                    "Access-Control-Expose-Headers"};

void expect_cors(const Answer& a, bool present) {
    for (const auto* name : kCorsHeaders)
        EXPECT_EQ(a.has(name), present) << name;
    if (present) {
        EXPECT_EQ(a.header("Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(a.header("Access-Control-Allow-Credentials"), "true");
        EXPECT_EQ(a.header("Access-Control-Allow-Headers"), "*");
        EXPECT_EQ(a.header("Access-Control-Allow-Methods"), "*");
        EXPECT_EQ(a.header("Access-Control-Expose-Headers"), "*");
    }
}

struct FrontCase {
    std::string name;
    std::string request;
    int status;
    std::string body;
    std::string content_type; // "" = no Content-Type header
    bool cors;
    bool closes = false;
    bool www_authenticate = false;
};

std::string pct(std::string_view s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : s) {
        if (std::isalnum(c))
            out += static_cast<char>(c);
        else
            out += std::string("%") + hex[c >> 4] + hex[c & 15];
    }
    return out;
}

std::vector<FrontCase> front_cases() {
    const std::string auth = auth_header();
    const std::string json = "Content-Type: application/json\r\n";
    return {
        {"PingAnswersPong", request("GET", "/ping", auth), 200, "pong", kText, true},
        {"PingWithoutCredentials", request("GET", "/ping"), 401, "Authorization not found", kText, true,
         false, true},
        {"BlankHeaderCountsAsMissing", request("GET", "/ping", "Authorization:   \r\n"), 401,
         "Authorization not found", kText, true, false, true},
        {"QueryParameterStandsInForHeader",
         request("GET", "/ping?authorization=Basic%20" + pct(base64(std::string(kUser) + ":" + kPassword))),
         200, "pong", kText, true},
        {"HeaderWinsOverQueryParameter", request("GET", "/ping?Authorization=" + pct(basic("x", "y")), auth),
         200, "pong", kText, true},
        {"BearerIsNotBasic", request("GET", "/ping", "Authorization: Bearer abc.def\r\n"), 401,
         "Invalid authorization type", kText, true},
        {"SchemeWithoutBlank", request("GET", "/ping", "Authorization: Basic\r\n"), 401,
         "Invalid authorization type", kText, true},
        {"SchemeInAnyCase",
         request("GET", "/ping",
                 "Authorization:   bAsIc " + base64(std::string(kUser) + ":" + kPassword) + "  \r\n"),
         200, "pong", kText, true},
        {"NoColonInCredentials",
         request("GET", "/ping", "Authorization: Basic " + base64("nocolon") + "\r\n"), 500,
         "List index out of bounds (1)", kText, true},
        {"EmptyCredentials", request("GET", "/ping", "Authorization: Basic \r\n"), 401,
         "Invalid authorization type", kText, true},
        {"EmptyDecodedCredentials", request("GET", "/ping", "Authorization: Basic =\r\n"), 500,
         "List index out of bounds (0)", kText, true},
        {"UserInOtherCase", request("GET", "/ping", auth_header("ZORVEL")), 401, "Unauthorized", kText, true},
        {"WrongPassword", request("GET", "/ping", auth_header(kUser, "nope")), 401, "Unauthorized", kText,
         true},
        {"PasswordCutAtSecondColon",
         request("GET", "/ping", auth_header(kUser, std::string(kPassword) + ":x")), 200, "pong", kText,
         true},
        {"QuotedUserName",
         request("GET", "/ping", "Authorization: Basic " + base64("\"zor\"\"vel\":x") + "\r\n"), 401,
         "Unauthorized", kText, true},
        {"OptionsAnyPathWithoutCredentials", request("OPTIONS", "/nothing"), 204, "", "", true},
        {"UnknownPathNeedsCredentialsFirst", request("GET", "/nothing"), 401, "Authorization not found",
         kText, true, false, true},
        {"PathIsCaseSensitive", request("GET", "/Bancos", auth), 404, "Not Found", kText, true, true},
        {"ParameterRouteWithoutMethod", request("GET", "/bancos/5", auth), 404, "Not Found", kText, true,
         true},
        {"KnownPathOtherMethod", request("PATCH", "/bancos", auth), 405, "Method Not Allowed", kText, true},
        {"UnknownMethodOnParameterRoute", request("FOO", "/bancos/5", auth), 405, "Method Not Allowed", kText,
         true},
        {"MethodTakenInUpperCase", request("get", "/ping", auth), 200, "pong", kText, true},
        {"InvalidJsonBeforeEverything", request("POST", "/bancos", json, "{"), 400, "Invalid JSON", kText,
         false},
        {"EmptyJsonBody", request("POST", "/bancos", json), 400, "Invalid JSON", kText, false},
        {"JsonMediaTypeWithParameters",
         request("PATCH", "/x", "Content-Type: application/json; charset=utf-8\r\n", "[1,"), 400,
         "Invalid JSON", kText, false},
        {"MediaTypeMatchedInLowerCaseOnly",
         request("POST", "/bancos", "Content-Type: Application/JSON\r\n" + auth, "{"), 200, "", "", true},
        {"JsonNotCheckedOnGet", request("GET", "/ping", json + auth, "{"), 200, "pong", kText, true},
        {"InsertWithJsonBody", request("POST", "/bancos", json + auth, "{\"a\":[1,2.5e3,null]}"), 200, "", "",
         true},
        {"InsertWithoutBody", request("POST", "/bancos", auth), 200, "", "", true},
        {"UpdateWithoutBody", request("PUT", "/bancos/1", auth), 200, "", "", true},
        {"PostOverriddenToPut", request("POST", "/bancos/1", "X-HTTP-Method-Override: put\r\n" + auth), 200,
         "", "", true},
        {"SecondOverrideHeader", request("POST", "/bancos", "X-HTTP-Method: patch\r\n" + auth), 405,
         "Method Not Allowed", kText, true},
        {"ThirdOverrideHeader", request("POST", "/bancos/1", "X-METHOD-OVERRIDE: PUT\r\n" + auth), 200, "",
         "", true},
        {"OverrideOnlyOnPost", request("GET", "/bancos/1", "X-HTTP-Method-Override: PUT\r\n" + auth), 404,
         "Not Found", kText, true, true},
        {"Http10ClosesByDefault", "GET /ping HTTP/1.0\r\n" + auth + "\r\n", 200, "pong", kText, true, true},
    };
}

class FrontAnswers : public SharedServiceSuite<FrontCase, RunningService> {
protected:
    static void SetUpTestSuite() { shared_ = std::make_unique<RunningService>(); }
};

TEST_P(FrontAnswers, AnswerIsExact) {
    const auto& c = GetParam();
    auto client = shared_->client();
    const auto a = client.send(c.request);
    EXPECT_EQ(a.status, c.status);
    EXPECT_EQ(a.body, c.body);
    EXPECT_EQ(a.header("Content-Type"), c.content_type);
    EXPECT_EQ(a.has("Content-Type"), !c.content_type.empty());
    if (c.status != 204) {
        EXPECT_EQ(a.header("Content-Length"), std::to_string(c.body.size()));
    }
    EXPECT_FALSE(a.has("Transfer-Encoding"));
    expect_cors(a, c.cors);
    EXPECT_EQ(a.has("WWW-Authenticate"), c.www_authenticate);
    if (c.www_authenticate) {
        EXPECT_EQ(a.header("WWW-Authenticate"), "Basic realm=\"Enter credentials\"");
    }
    EXPECT_EQ(a.header("Connection"), c.closes ? "close" : "keep-alive");
    EXPECT_EQ(client.closed_by_peer(c.closes ? 2000 : 50), c.closes);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrontAnswers, testing::ValuesIn(front_cases()),
                         [](const auto& info) { return info.param.name; });

TEST(FrontConnection, KeepsConnectionAcrossRequestsAndClosesAfter404) {
    RunningService service;
    auto client = service.client();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.send(request("GET", "/ping", auth_header())).body, "pong");
    // Pipelined: two requests in one write, two answers in order.
    client.write(request("GET", "/ping", auth_header()) + request("GET", "/nothing", auth_header()));
    EXPECT_EQ(client.read().status, 200);
    const auto not_found = client.read();
    EXPECT_EQ(not_found.status, 404);
    EXPECT_EQ(not_found.header("Connection"), "close");
    EXPECT_TRUE(client.closed_by_peer(2000));
}

TEST(FrontConnection, HeadAnswersWithoutBody) {
    RunningService service;
    auto client = service.client();
    const auto a = client.send(request("HEAD", "/ping", auth_header()), true);
    EXPECT_EQ(a.status, 405);
    EXPECT_EQ(a.body, "");
    EXPECT_EQ(a.header("Content-Length"), "18"); // the length of "Method Not Allowed"
    // The connection is still in step: the next answer parses.
    EXPECT_EQ(client.send(request("GET", "/ping", auth_header())).body, "pong");
}

TEST(FrontConnection, OversizedHeadAndBodyAreRefused) {
    RunningService service;
    {
        auto client = service.client();
        const auto a = client.send(request("GET", "/ping", "X-Big: " + std::string(17 * 1024, 'a') + "\r\n"));
        EXPECT_EQ(a.status, 431);
        EXPECT_EQ(a.header("Connection"), "close");
    }
    {
        auto client = service.client();
        const std::string head =
            "POST /bancos HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(2 * 1024 * 1024) +
            "\r\n\r\n";
        const auto a = client.send(head);
        EXPECT_EQ(a.status, 413);
    }
    {
        auto client = service.client();
        EXPECT_EQ(client.send("NOT A REQUEST\r\n\r\n").status, 400);
    }
    // The head's limit is 16 KiB in all, its request line included, with a long line or long fields: a head
    // of exactly that size is read, one byte more is refused.
    for (const std::size_t line : {std::size_t{0}, std::size_t{8000}}) {
        const std::string start =
            "GET /ping?x=" + std::string(line, 'q') + " HTTP/1.1\r\n" + auth_header() + "X-Pad: ";
        const std::size_t pad = 16 * 1024 - start.size() - 4; // the field's line end and the blank line
        for (const auto& [extra, status] : {std::pair{0, 200}, std::pair{1, 431}}) {
            auto client = service.client();
            const std::string head = start + std::string(pad + extra, 'a') + "\r\n\r\n";
            EXPECT_EQ(client.send(head).status, status) << head.size() << " bytes, a line of " << line;
        }
    }
    // A request line that alone passes the limit is a target too long; a filter that long is one.
    for (const std::size_t target : {std::size_t{16 * 1024}, std::size_t{20 * 1024}}) {
        auto client = service.client();
        const auto a =
            client.send(request("GET", "/bancos?$filter=" + std::string(target, 'q'), auth_header()));
        EXPECT_EQ(a.status, 414) << target;
        EXPECT_EQ(a.body, "URI Too Long");
        EXPECT_EQ(a.header("Connection"), "close");
    }
    // The service keeps serving.
    EXPECT_EQ(service.client().send(request("GET", "/ping", auth_header())).body, "pong");
}

// A Transfer-Encoding whose last coding is not chunked leaves the body's end unknown, and one with codings
// under chunked would hand the body on still encoded: the request is refused and the connection closed,
// so its body is never read as a request of its own.
TEST(FrontConnection, TransferEncodingWithoutFinalChunkedIsRefused) {
    RunningService service;
    const std::string smuggled = "GET /ping HTTP/1.1\r\nHost: x\r\n" + auth_header() + "\r\n";
    const struct {
        const char* coding;
        int status;
        const char* text;
    } cases[] = {{"gzip", 400, "Bad Request"},
                 {"identity", 400, "Bad Request"},
                 {"chunked, gzip", 400, "Bad Request"},
                 {"xchunked", 501, "Not Implemented"},
                 {"\"chunked\"", 501, "Not Implemented"},
                 {"gzip, br", 501, "Not Implemented"}};
    for (const auto& c : cases) {
        auto client = service.client();
        const auto a =
            client.send("POST /bancos HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: " + std::string(c.coding) +
                        "\r\n" + auth_header() + "\r\n" + smuggled);
        EXPECT_EQ(a.status, c.status) << c.coding;
        EXPECT_EQ(a.body, c.text) << c.coding;
        EXPECT_EQ(a.header("Connection"), "close") << c.coding;
        EXPECT_TRUE(client.closed_by_peer()) << c.coding;
    }
    // Chunked last but not alone: the chunked framing is sound, but the body would reach the handler still
    // encoded.
    for (const char* coding : {"gzip, chunked", "identity, chunked"}) {
        auto client = service.client();
        const auto a =
            client.send("POST /bancos HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: " + std::string(coding) +
                        "\r\n" + auth_header() + "\r\n3\r\nabc\r\n0\r\n\r\n" + smuggled);
        EXPECT_EQ(a.status, 501) << coding;
        EXPECT_EQ(a.body, "Not Implemented") << coding;
        EXPECT_EQ(a.header("Connection"), "close") << coding;
        EXPECT_TRUE(client.closed_by_peer()) << coding;
    }
    // A chunked body is read as such and the connection goes on.
    auto client = service.client();
    const auto a = client.send("POST /bancos HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n" +
                               auth_header() + "\r\n3\r\nabc\r\n0\r\n\r\n");
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(client.send(smuggled).body, "pong");
}

TEST(FrontErrorPage, UndecodablePathParameterGivesEscapedErrorPage) {
    RunningService service;
    auto client = service.client();
    const auto a = client.send(request("DELETE", "/bancos/%3Cb%3E%zz", auth_header()));
    EXPECT_EQ(a.status, 500);
    EXPECT_EQ(a.header("Content-Type"), kText);
    expect_cors(a, true);
    EXPECT_NE(a.body.find("<title>Error 500: Internal Server Error</title>"), std::string::npos) << a.body;
    EXPECT_NE(a.body.find("Internal Server Error</h1>"), std::string::npos);
    // The decoded path is shown, escaped: no markup from the request reaches the page.
    EXPECT_NE(a.body.find("/bancos/&lt;b&gt;%zz"), std::string::npos) << a.body;
    EXPECT_EQ(a.body.find("<b>"), std::string::npos);
    EXPECT_EQ(a.header("Connection"), "keep-alive");
}

TEST(FrontErrorPage, UndecodableQueryWhenAuthenticationNeedsIt) {
    RunningService service;
    auto client = service.client();
    // Without a header, the authentication step reads the query, which cannot be decoded.
    EXPECT_EQ(client.send(request("GET", "/ping?x=%zz")).status, 500);
    // With a header, nothing reads the query of /ping.
    EXPECT_EQ(client.send(request("GET", "/ping?x=%zz", auth_header())).body, "pong");
}

TEST(FrontCredentials, EmptyAcceptedCredentialsRefuseEveryone) {
    for (const std::string settings :
         {"[DEFAULT]\nApiUser=\nApiPassword=x\n", "[DEFAULT]\nApiUser=x\n", ""}) {
        RunningService service(settings);
        auto client = service.client();
        EXPECT_EQ(client.send(request("GET", "/ping", auth_header("x", "x"))).status, 401) << settings;
        EXPECT_EQ(client.send(request("GET", "/ping", auth_header("", "x"))).status, 401) << settings;
        EXPECT_EQ(client.send(request("GET", "/ping", auth_header("x", ""))).status, 401) << settings;
        EXPECT_EQ(client.send(request("GET", "/ping", "Authorization: Basic " + base64("x") + "\r\n")).status,
                  500);
    }
}

TEST(FrontCredentials, ReadOnceAtCreation) {
    RunningService service;
    testing_files::write_file(service.dir() / "WinZorvelAPI.ini",
                              "[DEFAULT]\nApiUser=other\nApiPassword=other\n");
    auto client = service.client();
    EXPECT_EQ(client.send(request("GET", "/ping", auth_header())).status, 200);
    EXPECT_EQ(client.send(request("GET", "/ping", auth_header("other", "other"))).status, 401);
}

TEST(FrontCredentials, ReloadTakesTheFileAsItIsNow) {
    RunningService service;
    testing_files::write_file(service.dir() / "WinZorvelAPI.ini",
                              "[DEFAULT]\nApiUser=other\nApiPassword=a:b\n");
    service.service().reload_credentials();
    auto client = service.client();
    EXPECT_EQ(client.send(request("GET", "/ping", auth_header())).status, 401);
    // A password holding ":" can never be sent: the check stays as it is, and the log says so.
    EXPECT_EQ(client.send(request("GET", "/ping", auth_header("other", "a:b"))).status, 401);
    const std::string log = service.log().text();
    EXPECT_NE(log.find("warning: ApiPassword contains \":\""), std::string::npos) << log;
    EXPECT_EQ(log.find("a:b"), std::string::npos) << log;
    testing_files::write_file(service.dir() / "WinZorvelAPI.ini",
                              "[DEFAULT]\nApiUser=other\nApiPassword=b\n");
    service.service().reload_credentials();
    EXPECT_EQ(client.send(request("GET", "/ping", auth_header("other", "b"))).status, 200);
}

TEST(FrontListener, ListensOnIpv4AndIpv6) {
    std::unique_ptr<RunningService> service;
    try {
        service = std::make_unique<RunningService>(
            default_settings(), [](app::Service&) {}, "0.0.0.0");
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(Client(service->port(), "127.0.0.1").send(request("GET", "/ping", auth_header())).body, "pong");
    try {
        Client v6(service->port(), "::1");
        EXPECT_EQ(v6.send(request("GET", "/ping", auth_header())).body, "pong");
    } catch (const boost::system::system_error& e) {
        GTEST_SKIP() << "no IPv6 loopback on this machine: " << e.what();
    }
}

TEST(FrontListener, TakenPortFailsWithMessage) {
    RunningService first;
    http::Front front;
    http::Server second(front, logging::null_logger());
    try {
        second.start("127.0.0.1", first.port());
        FAIL() << "second listener opened on a taken port";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(std::to_string(first.port())), std::string::npos) << e.what();
    }
}

TEST(FrontListener, StopClosesListenerAndConnections) {
    auto service = std::make_unique<RunningService>();
    const auto port = service->port();
    auto client = service->client();
    EXPECT_EQ(client.send(request("GET", "/ping", auth_header())).body, "pong");
    service->service().stop();
    EXPECT_TRUE(client.closed_by_peer(2000));
    EXPECT_THROW(Client(port).send(request("GET", "/ping", auth_header())), boost::system::system_error);
}

// 32 requests are held inside a handler; the 33rd is refused at once, and the connection stays usable.
TEST(FrontConcurrency, ThirtyThirdRequestIsRefused) {
    std::latch entered(32);
    std::latch release(1);
    RunningService service(default_settings(), [&](app::Service& s) {
        s.front().router().add(
            "GET", "/hold",
            [&](const http::Request&, http::Response& response) {
                entered.count_down();
                release.wait();
                response.send("held");
            },
            http::Blocking::yes);
    });
    std::vector<std::thread> holders;
    std::vector<std::string> bodies(32);
    for (int i = 0; i < 32; ++i)
        holders.emplace_back(
            [&, i] { bodies[i] = service.client().send(request("GET", "/hold", auth_header())).body; });
    entered.wait();

    auto extra = service.client();
    const auto refused = extra.send(request("GET", "/ping", auth_header()));
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.body, "Maximum number of concurrent connections exceeded.  Please try again later");
    EXPECT_EQ(refused.header("Content-Type"), "text/html; charset=ISO-8859-1");
    expect_cors(refused, false);
    EXPECT_EQ(refused.header("Connection"), "keep-alive");

    release.count_down();
    for (auto& t : holders)
        t.join();
    for (const auto& body : bodies)
        EXPECT_EQ(body, "held");
    EXPECT_EQ(extra.send(request("GET", "/ping", auth_header())).body, "pong");
}

// A stop lets the requests in processing write their answers (a client can tell a done delete from a lost
// one), closes idle keep-alive connections at once, and takes no new connection.
TEST(FrontStop, AnswersRequestsInProcessingAndClosesIdleConnections) {
    std::latch entered(6);
    std::latch release(1);
    RunningService service(default_settings(), [&](app::Service& s) {
        const auto hold = [&](const http::Request& request, http::Response& response) {
            entered.count_down();
            release.wait();
            response.send(request.method() + " done");
        };
        s.front().router().add("GET", "/hold", hold, http::Blocking::yes);
        s.front().router().add("DELETE", "/hold/:id", hold, http::Blocking::yes);
    });
    const auto port = service.port();
    std::vector<std::unique_ptr<Client>> busy;
    for (int i = 0; i < 6; ++i) {
        busy.push_back(std::make_unique<Client>(port));
        busy.back()->write(i % 2 ? request("DELETE", "/hold/7", auth_header())
                                 : request("GET", "/hold", auth_header()));
    }
    auto idle = service.client();
    EXPECT_EQ(idle.send(request("GET", "/ping", auth_header())).body, "pong");
    entered.wait();

    std::thread stopper([&] { service.service().stop(); });
    EXPECT_TRUE(idle.closed_by_peer(2000));
    EXPECT_THROW(Client(port).send(request("GET", "/ping", auth_header())), boost::system::system_error);
    release.count_down();
    for (int i = 0; i < 6; ++i) {
        Answer a;
        try {
            a = busy[i]->read();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "no answer: " << e.what();
            continue;
        }
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.body, i % 2 ? "DELETE done" : "GET done");
        EXPECT_EQ(a.header("Connection"), "close");
        EXPECT_TRUE(busy[i]->closed_by_peer());
    }
    stopper.join();
    EXPECT_NE(service.log().text().find("info: stop: 6 requests in processing answered, 0 cut"),
              std::string::npos)
        << service.log().text();
}

// Fulfils `ended`, once set, when the thread that set it ends.
struct ThreadEnd {
    std::promise<void>* ended = nullptr;
    ~ThreadEnd() {
        if (ended) ended->set_value();
    }
};
thread_local ThreadEnd this_thread_end;

// A request still in its handler when the drain time-out passes is cut, and the stop goes on; one that
// finishes in time is answered, and the stop's summary counts each.
TEST(FrontStop, RequestsPastTheDrainTimeOutAreCut) {
    http::ServerOptions options;
    options.drain_timeout = std::chrono::milliseconds(1000); // ample for the quick answer, even under load
    options.io_threads = 1; // every connection on the one I/O thread, where /ping is answered
    std::promise<void> io_thread_ended;
    std::latch entered(2);
    std::latch release_quick(1);
    std::latch release_slow(1);
    RunningService service(
        default_settings(),
        [&](app::Service& s) {
            const auto hold = [&](std::latch& release, std::string body) {
                return [&entered, &release, body](const http::Request&, http::Response& response) {
                    entered.count_down();
                    release.wait();
                    response.send(body);
                };
            };
            s.front().router().add("GET", "/quick", hold(release_quick, "quick"), http::Blocking::yes);
            s.front().router().add("GET", "/slow", hold(release_slow, "slow"), http::Blocking::yes);
            s.front().use([&](http::Request& request, http::Response&, const http::Next& next) {
                if (request.path() == "/ping") this_thread_end.ended = &io_thread_ended;
                next();
            });
        },
        "127.0.0.1", options);
    auto idle = service.client();
    EXPECT_EQ(idle.send(request("GET", "/ping", auth_header())).body, "pong");
    auto quick = service.client();
    auto slow = service.client();
    quick.write(request("GET", "/quick", auth_header()));
    slow.write(request("GET", "/slow", auth_header()));
    entered.wait();

    std::thread stopper([&] { service.service().stop(); });
    EXPECT_TRUE(idle.closed_by_peer(2000)); // the stop has begun
    release_quick.count_down();
    EXPECT_EQ(quick.read().body, "quick");
    EXPECT_TRUE(service.log().wait_for("info: stop: 1 requests in processing answered, 1 cut"))
        << service.log().text();
    // The slow handler is let go once the stop has given up on it: after the summary, the stop ends the
    // I/O thread, and only then joins the worker pool. Let go sooner, its answer would still be written.
    EXPECT_EQ(io_thread_ended.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    release_slow.count_down();
    stopper.join();
    EXPECT_TRUE(slow.closed_by_peer(2000));
}

// Before the start: GET /big answers `big` (which must outlive the service), from the worker pool.
auto serving_big(const std::string& big) {
    return [&big](app::Service& s) {
        s.front().router().add(
            "GET", "/big", [&big](const http::Request&, http::Response& response) { response.send(big); },
            http::Blocking::yes);
    };
}

// Clients that do not read their answers hold them in the service's memory: past a budget, requests that
// would produce more get the busy answer, while the probe still answers and nothing accepted is harmed.
TEST(FrontMemory, AnswersWaitingForSlowClientsAreBounded) {
    http::ServerOptions options;
    options.answer_budget = 12 * 1024 * 1024;
    // One I/O thread: the access line of a written answer and the release of its bytes are one step on
    // it, so a request read after that line is admitted against the released budget.
    options.io_threads = 1;
    const std::string big(8 * 1024 * 1024, 'x');
    RunningService service(default_settings(), serving_big(big), "127.0.0.1", options);
    const auto port = service.port();
    std::vector<std::unique_ptr<Client>> stalled;
    for (int i = 0; i < 2; ++i) {
        stalled.push_back(std::make_unique<Client>(port, 4096));
        stalled.back()->write(request("GET", "/big", auth_header()));
    }
    // An answer's bytes are counted before its first byte is sent: once both stalled clients see theirs
    // begin, both answers wait and the budget is spent.
    for (auto& client : stalled)
        ASSERT_TRUE(client->readable_within(10000)) << "no answer began";
    auto fresh = service.client();
    const auto refused = fresh.send(request("GET", "/big", auth_header()));
    EXPECT_EQ(refused.status, 500);
    EXPECT_EQ(refused.body, "Maximum number of concurrent connections exceeded.  Please try again later");
    EXPECT_EQ(service.client().send(request("GET", "/ping", auth_header())).body, "pong");

    // A stalled client that reads at last gets its whole answer; once the others go, the budget is free:
    // each answer's bytes are released as its access line is written, delivered or not.
    const auto late = stalled[0]->read();
    EXPECT_EQ(late.status, 200);
    EXPECT_EQ(late.body.size(), big.size());
    stalled.clear();
    ASSERT_EQ(service.log().wait_for("\"GET /big\" 200 8388608 ", 2), 2u) << service.log().text();
    const auto served = fresh.send(request("GET", "/big", auth_header()));
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.body.size(), big.size());
}

// One access line per request; a credential in the query is masked, the Authorization header never shows.
// Time limits on a connection: a kept-alive connection with no new request closes; a request that does not
// arrive in time is dropped unanswered, however it trickles in; a client that does not take its answer is
// dropped, and its answer logged as not delivered.
TEST(FrontTimeouts, IdleTricklingAndStalledConnectionsAreClosed) {
    using namespace std::chrono_literals;
    http::ServerOptions options;
    options.idle_timeout = 1s;
    options.read_timeout = 1s;
    options.write_timeout = 1s;
    const std::string big(8 * 1024 * 1024, 'x');
    RunningService service(default_settings(), serving_big(big), "127.0.0.1", options);
    Client stalled(service.port(), 4096);
    stalled.write(request("GET", "/big", auth_header()));

    auto idle = service.client();
    EXPECT_EQ(idle.send(request("GET", "/ping", auth_header())).body, "pong");
    EXPECT_FALSE(idle.closed_by_peer(200));

    // One byte every 100 ms: the request would take seconds to arrive in full.
    auto trickling = service.client();
    const std::string whole = request("GET", "/ping", auth_header());
    const auto began = std::chrono::steady_clock::now();
    bool closed = false;
    for (std::size_t i = 0; i + 1 < whole.size() && !closed; ++i) {
        try {
            trickling.write(whole.substr(i, 1));
        } catch (const boost::system::system_error&) {
            closed = true; // the connection was already closed
            break;
        }
        closed = trickling.closed_by_peer(100);
    }
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 4s);

    EXPECT_TRUE(idle.closed_by_peer(3000));

    // The stalled client is dropped, and its answer logged as not delivered; what it reads then ends
    // before the whole answer.
    EXPECT_TRUE(service.log().wait_until([](const std::vector<std::string>& lines) {
        return std::ranges::any_of(lines, [](const std::string& line) {
            return line.find("\"GET /big\" 200 8388608 ") != std::string::npos &&
                   line.ends_with(" ms (not delivered)");
        });
    })) << service.log().text();
    std::size_t got = 0;
    try {
        got = stalled.read().body.size();
    } catch (const std::exception&) {
    }
    EXPECT_LT(got, big.size());
}

TEST(FrontAccessLog, OneLinePerRequestWithCredentialsMasked) {
    RunningService service;
    auto client = service.client();
    EXPECT_EQ(client.send(request("GET", "/ping", auth_header())).status, 200);
    EXPECT_EQ(client
                  .send(request("GET", "/ping?Authorization=Basic%20" +
                                           base64(std::string(kUser) + ":" + kPassword) +
                                           "&x=1&ApiPassword=segredo&senha=abc&Token"))
                  .status,
              200);
    EXPECT_EQ(client.send(request("GET", "/nothing", auth_header())).status, 404);
    // A line is written once its answer is sent, which the client may see first.
    const auto is_access = [](const std::string& line) { return line.starts_with("info: 127.0.0.1 \""); };
    EXPECT_TRUE(service.log().wait_until(
        [&](const std::vector<std::string>& lines) { return std::ranges::count_if(lines, is_access) >= 3; }));
    std::vector<std::string> access;
    for (const auto& line : service.log().lines())
        if (is_access(line)) access.push_back(line);
    ASSERT_EQ(access.size(), 3u) << service.log().text();
    EXPECT_TRUE(access[0].starts_with("info: 127.0.0.1 \"GET /ping\" 200 4 ")) << access[0];
    EXPECT_TRUE(access[1].starts_with(
        "info: 127.0.0.1 \"GET /ping?Authorization=***&x=1&ApiPassword=***&senha=***&Token\" 200 4 "))
        << access[1];
    EXPECT_TRUE(access[2].starts_with("info: 127.0.0.1 \"GET /nothing\" 404 9 ")) << access[2];
    EXPECT_TRUE(access[2].ends_with(" ms")) << access[2];
    const std::string all = service.log().text();
    EXPECT_EQ(all.find(base64(std::string(kUser) + ":" + kPassword)), std::string::npos);
    EXPECT_EQ(all.find("segredo"), std::string::npos);
}

TEST(FrontAccessLog, LogLevelWarningTurnsItOff) {
    RunningService service(default_settings() + "LogLevel=warning\n");
    EXPECT_EQ(service.client().send(request("GET", "/ping", auth_header())).status, 200);
    EXPECT_EQ(service.log().text(), "");
}

TEST(CredentialSplitting, QuotedPiecesAndColons) {
    using V = std::vector<std::string>;
    EXPECT_EQ(auth::split_credentials(""), V{});
    EXPECT_EQ(auth::split_credentials("user"), V{"user"});
    EXPECT_EQ(auth::split_credentials("user:"), (V{"user", ""}));
    EXPECT_EQ(auth::split_credentials(":"), (V{"", ""}));
    EXPECT_EQ(auth::split_credentials("a::b"), (V{"a", "", "b"}));
    EXPECT_EQ(auth::split_credentials("u:p:x"), (V{"u", "p", "x"}));
    EXPECT_EQ(auth::split_credentials("\"a:b\":p"), (V{"a:b", "p"}));
    EXPECT_EQ(auth::split_credentials("u:\"p\"\"q\""), (V{"u", "p\"q"}));
    EXPECT_EQ(auth::split_credentials("\"open:x"), (V{"open:x"}));
    EXPECT_EQ(auth::split_credentials("u:p\"q"), (V{"u", "p\"q"}));
}

} // namespace
