// The slowing of an address that keeps failing to log in.
//
// The authentication step reports every refused login with the client's address (failed()). Once an
// address has more than `failures_per_minute` of them within a minute, it is slowed for `slowed_for` after
// its latest failure: its requests are then taken one per `spacing` at most (turn()), whoever sent them and
// whatever they carry, so a guesser gets a few tries a second however many connections it opens. Every
// request of the address is paced, not only those that fail: were only the refusals delayed, the speed of
// an answer would tell a right guess at once, and the guesser would not need to wait for the slow ones.
// A request whose turn lies further than `longest_wait` ahead is not taken at all (the connection is
// closed). Other addresses are never slowed by it.
//
// IPv6 addresses count by their first 64 bits, the part a single host is given: one host cannot escape by
// changing the rest. At most `addresses` are tracked; when the table is full, addresses no longer slowed
// and with no failure in the last minute are forgotten first, and a failure from a new address finds no
// room only while the table is full of active ones.
//
// The time is the server's clock: requests that are not slowed cost one atomic load.
#pragma once

#include "http/pacing.h"
#include "timing/clock.h"

#include <boost/asio/ip/address.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace auth {

class LoginThrottle final : public http::Pacing {
public:
    struct Limits {
        int failures_per_minute = 20; // 0: never slow
        std::chrono::milliseconds spacing{250};
        std::chrono::seconds slowed_for{60};
        std::chrono::seconds longest_wait{30};
        std::size_t addresses = 10000;
    };

    // `clock`: the server's, whose time turn() is given.
    LoginThrottle(Limits limits, std::shared_ptr<timing::Clock> clock)
        : limits_(limits), clock_(std::move(clock)) {}

    // A login from `address` was refused, now. True when this refusal starts the address's slowing (it was
    // not slowed before), for the log.
    bool failed(const boost::asio::ip::address& address);
    // When a request from `address` that arrived at `now` may be processed: `now` itself unless the address
    // is slowed; nothing when its turn would come more than longest_wait later (the request is not taken).
    std::optional<time_point> turn(const boost::asio::ip::address& address, time_point now) override;
    // Whether requests from `address` are slowed now (by the throttle's clock).
    bool slowed(const boost::asio::ip::address& address);

    const Limits& limits() const { return limits_; }

private:
    struct Address {
        std::deque<time_point> failures; // within the last minute, at most failures_per_minute + 1
        time_point slowed_until{};
        time_point next_turn{};
    };

    // What an address is counted by: an IPv4 address's 4 bytes, an IPv6 address's first 8.
    static std::string key_of(const boost::asio::ip::address& address);
    // Forgets the addresses that are neither slowed nor failed within the last minute; mutex_ held.
    void forget_idle(time_point now);

    const Limits limits_;
    const std::shared_ptr<timing::Clock> clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, Address> addresses_;
    // The latest time until which any address is slowed, as a count of the clock's ticks: before it, turn()
    // looks the address up; after it, nothing is slowed.
    std::atomic<time_point::rep> slowed_until_{time_point::min().time_since_epoch().count()};
};

} // namespace auth
