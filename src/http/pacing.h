// What paces a peer's requests before the dispatcher admits them: the login throttle
// (access/login_throttle.h), which slows an address that keeps failing to log in, is one. The server asks it
// for every request it reads; a request whose turn lies ahead waits for it, holding no thread and no slot.
#pragma once

#include "timing/clock.h"

#include <boost/asio/ip/address.hpp>

#include <optional>

namespace http {

class Pacing {
public:
    using time_point = timing::Clock::time_point;
    virtual ~Pacing() = default;
    // When a request from `peer` that arrived at `now` may be processed: `now` itself unless the peer is
    // paced; nothing when the request is not taken at all (the connection is closed).
    virtual std::optional<time_point> turn(const boost::asio::ip::address& peer, time_point now) = 0;
};

} // namespace http
