// The slowing of addresses that keep failing to log in: the rule on a clock moved by hand, then over HTTP,
// a guessing client from one loopback address beside a correct one from another.
#include "auth/login_throttle.h"
#include "support/manual_clock.h"
#include "support/service_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using auth::LoginThrottle;
using testing_support::ManualClock;

struct Throttle {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    LoginThrottle throttle;
    explicit Throttle(LoginThrottle::Limits limits = {}) : throttle(limits, clock) {}
    // The wait before a request from `address` is taken now; -1s when it is not taken at all.
    ManualClock::duration wait(std::string_view address) {
        const auto now = clock->now();
        const auto turn = throttle.turn(boost::asio::ip::make_address(address), now);
        return turn ? *turn - now : ManualClock::duration(-1s);
    }
    // Whether one of the failures started the address's slowing.
    bool fail(std::string_view address, int times) {
        bool started = false;
        for (int i = 0; i < times; ++i)
            started = throttle.failed(boost::asio::ip::make_address(address)) || started;
        return started;
    }
};

TEST(LoginThrottle, SlowsAnAddressAfterTooManyFailuresInAMinute) {
    Throttle t;
    EXPECT_FALSE(t.fail("10.0.0.1", 20));
    EXPECT_EQ(t.wait("10.0.0.1"), 0s) << "twenty failures are allowed";
    EXPECT_EQ(t.wait("10.0.0.1"), 0s);
    EXPECT_TRUE(t.fail("10.0.0.1", 1));
    EXPECT_FALSE(t.fail("10.0.0.1", 1)) << "already slowed: the slowing only lasts longer";
    // Slowed: one request per quarter second, however many come at once.
    EXPECT_EQ(t.wait("10.0.0.1"), 0ms);
    EXPECT_EQ(t.wait("10.0.0.1"), 250ms);
    EXPECT_EQ(t.wait("10.0.0.1"), 500ms);
    EXPECT_EQ(t.wait("10.0.0.2"), 0s) << "another address";
    t.clock->advance(1s);
    EXPECT_EQ(t.wait("10.0.0.1"), 0ms) << "turns that passed unused are not saved up";
    EXPECT_EQ(t.wait("10.0.0.1"), 250ms);

    // A minute after the last failure, the address is served as any other.
    t.clock->advance(59s - 1ms);
    EXPECT_EQ(t.wait("10.0.0.1"), 0ms);
    EXPECT_EQ(t.wait("10.0.0.1"), 250ms);
    t.clock->advance(1ms);
    EXPECT_EQ(t.wait("10.0.0.1"), 0s);
    EXPECT_EQ(t.wait("10.0.0.1"), 0s);
}

TEST(LoginThrottle, CountsOnlyTheLastMinute) {
    Throttle t;
    t.fail("10.0.0.1", 20);
    t.clock->advance(60s);
    t.fail("10.0.0.1", 20);
    EXPECT_EQ(t.wait("10.0.0.1"), 0s);
    EXPECT_EQ(t.wait("10.0.0.1"), 0s);
    t.fail("10.0.0.1", 1);
    t.wait("10.0.0.1");
    EXPECT_EQ(t.wait("10.0.0.1"), 250ms);
}

TEST(LoginThrottle, RefusesRequestsWhoseTurnIsTooFarAhead) {
    Throttle t({.failures_per_minute = 1, .spacing = 250ms, .slowed_for = 60s, .longest_wait = 1s});
    t.fail("10.0.0.1", 2);
    for (const auto expected : {0ms, 250ms, 500ms, 750ms, 1000ms})
        EXPECT_EQ(t.wait("10.0.0.1"), expected);
    EXPECT_EQ(t.wait("10.0.0.1"), -1s);
    EXPECT_EQ(t.wait("10.0.0.1"), -1s) << "a refused request books no turn";
    t.clock->advance(250ms);
    EXPECT_EQ(t.wait("10.0.0.1"), 1000ms);
}

TEST(LoginThrottle, CountsAnIPv6HostByItsNetwork) {
    Throttle t({.failures_per_minute = 2});
    t.fail("2001:db8::1", 1);
    t.fail("2001:db8::ffff:2", 1);
    t.fail("2001:db8:0:0:1234::3", 1);
    t.wait("2001:db8::9");
    EXPECT_EQ(t.wait("2001:db8::9"), 250ms);
    EXPECT_EQ(t.wait("2001:db8:0:1::1"), 0s) << "another network";
    EXPECT_EQ(t.wait("::ffff:10.0.0.1"), 0s);
}

TEST(LoginThrottle, ZeroNeverSlows) {
    Throttle t({.failures_per_minute = 0});
    t.fail("10.0.0.1", 1000);
    EXPECT_EQ(t.wait("10.0.0.1"), 0s);
    EXPECT_EQ(t.wait("10.0.0.1"), 0s);
}

TEST(LoginThrottle, AFullTableForgetsIdleAddressesFirst) {
    Throttle t({.failures_per_minute = 2, .addresses = 2});
    t.fail("10.0.0.1", 1);
    t.clock->advance(30s);
    t.fail("10.0.0.2", 3); // slowed until a minute from now
    t.clock->advance(30s);
    // 10.0.0.1 failed a minute ago and is forgotten to make room; 10.0.0.2 stays.
    t.fail("10.0.0.3", 3);
    for (const auto* address : {"10.0.0.2", "10.0.0.3"}) {
        EXPECT_EQ(t.wait(address), 0ms) << address;
        EXPECT_EQ(t.wait(address), 250ms) << address;
    }
    // With every tracked address active, a new one finds no room: it is bounded, not slowed.
    t.fail("10.0.0.4", 3);
    EXPECT_EQ(t.wait("10.0.0.4"), 0s);
    EXPECT_EQ(t.wait("10.0.0.4"), 0s);
}

// Over HTTP. The service slows after two failures a minute; its clock is moved by hand, so a slowed
// request waits until the test moves it, and nothing in the test depends on how fast the machine is.
TEST(LoginThrottleOverHttp, SlowsTheGuesserWhileACorrectClientIsServed) {
    const auto clock = std::make_shared<ManualClock>();
    http::ServerOptions options;
    options.clock = clock;
    testing_http::RunningService service(
        testing_http::default_settings() + "FailedLoginsPerMinute=2\n", [](app::Service&) {}, "127.0.0.1",
        options);
    const auto guess = testing_http::request("GET", "/ping", testing_http::auth_header("zorvel", "guess"));
    const auto ping = testing_http::request("GET", "/ping", testing_http::auth_header());
    testing_http::Client guesser(service.port(), "127.0.0.1", "127.0.0.2");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(guesser.send(guess).status, 401) << "the first tries are answered at once: " << i;

    // Its next try waits for its turn, while the correct client is served.
    guesser.write(guess);
    auto correct = service.client();
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(correct.send(ping).body, "pong");
    EXPECT_EQ(service.client().send(guess).status, 401) << "another address's failure is answered at once";
    EXPECT_FALSE(guesser.readable_within(100));

    // The turns come a quarter second apart, by the service's clock; a correct login from the slowed
    // address waits for its turn too.
    clock->advance(250ms);
    ASSERT_TRUE(guesser.readable_within(5000));
    EXPECT_EQ(guesser.read().status, 401);
    testing_http::Client same_address(service.port(), "127.0.0.1", "127.0.0.2");
    same_address.write(ping);
    EXPECT_FALSE(same_address.readable_within(100));
    clock->advance(250ms);
    ASSERT_TRUE(same_address.readable_within(5000));
    EXPECT_EQ(same_address.read().body, "pong");

    // A minute after its last failure the address is answered at once again.
    clock->advance(60s);
    testing_http::Client later(service.port(), "127.0.0.1", "127.0.0.2");
    EXPECT_EQ(later.send(ping).body, "pong");
    EXPECT_EQ(later.send(ping).body, "pong");
    EXPECT_NE(service.log().text().find("warning: login refused for user \"zorvel\" from 127.0.0.2"),
              std::string::npos);
    EXPECT_NE(service.log().text().find(
                  "warning: requests from 127.0.0.2 are slowed: more than 2 refused logins within a minute"),
              std::string::npos);
    EXPECT_EQ(service.log().text().find("guess"), std::string::npos) << "no password in the log";

    // A request still waiting for its turn when the service stops goes with its connection.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(later.send(guess).status, 401);
    later.write(guess);
    EXPECT_FALSE(later.readable_within(100));
    service.service().stop();
    EXPECT_TRUE(later.closed_by_peer(5000));
}

} // namespace
