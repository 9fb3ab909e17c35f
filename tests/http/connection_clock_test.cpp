// A connection's time limits go by the clock the server is given: an idle connection is closed by the
// sweep once that clock passes its limit, however little real time went by, and one whose limit is still
// to come stays open.
#include "support/manual_clock.h"
#include "support/service_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace testing_http;
using namespace std::chrono_literals;

TEST(ConnectionClock, IdleConnectionsCloseWhenTheServersClockPassesTheirLimit) {
    const auto clock = std::make_shared<testing_support::ManualClock>();
    http::ServerOptions options;
    options.io_threads = 1; // one thread: an answer on one connection orders what happened on the others
    options.idle_timeout = 1h;
    options.read_timeout = 1h;
    options.write_timeout = 1h;
    options.clock = clock;
    RunningService service(default_settings(), [](app::Service&) {}, "127.0.0.1", options);
    const auto ping = request("GET", "/ping", auth_header());
    // Once a second connection is answered, the first one's answer was written and its idle limit set,
    // on the same thread, before.
    const auto settle = [&] { EXPECT_EQ(service.client().send(ping).body, "pong"); };

    auto early = service.client();
    EXPECT_EQ(early.send(ping).body, "pong");
    settle();
    clock->advance(1h - 1ms);
    auto late = service.client();
    EXPECT_EQ(late.send(ping).body, "pong");
    settle();

    // The sweep runs every second of real time; by the server's clock the early connection's hour is up.
    clock->advance(1ms);
    EXPECT_TRUE(early.closed_by_peer(5000));
    EXPECT_EQ(late.send(ping).body, "pong");
    settle();
    clock->advance(1h);
    EXPECT_TRUE(late.closed_by_peer(5000));
}

} // namespace
