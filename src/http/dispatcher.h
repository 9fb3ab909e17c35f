// Where each request is answered: admission and scheduling, apart from the connections that read and
// write. A pure unit over a clock it is given; the sessions of every I/O thread share one.
//
// Before a request is admitted, its peer may be paced (Pacing: the login throttle slows an address that
// keeps failing to log in): the request then waits for its turn, parked by its session, holding no thread
// and no slot, or is not taken at all.
//
// A request gets the busy answer, without being processed, when `max_in_flight` requests are already in
// processing, or when it may wait on a database while more than `answer_budget` bytes of answers wait for
// clients that read slowly: taking it would only add to them. Otherwise:
// - a handler that never waits runs here, on the connection's I/O thread (unless a step before it
//   declines because it would wait: a password's slow hash; it then runs on the worker pool);
// - one that rarely waits is tried here first, under a deadline `inline_budget` away: a quick answer spares
//   the hand-over to a worker and back, which costs more than a small list itself. If it declines, it runs
//   on the worker pool; if it declined because its work takes too long, its target is remembered
//   (SlowTargets) and goes straight to the pool for a while. With no inline budget it goes there at once;
// - anything else runs on the worker pool.
#pragma once

#include "http/handling.h"
#include "http/pacing.h"
#include "http/router.h"
#include "http/slow_targets.h"
#include "timing/clock.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace http {

class Dispatcher {
public:
    using time_point = timing::Clock::time_point;

    struct Limits {
        int max_in_flight = 32;
        std::size_t answer_budget = 256 * 1024 * 1024;
        std::chrono::microseconds inline_budget{1000};
    };

    enum class Place {
        busy,    // refused now: answer with the busy answer
        here,    // run the handler on the connection's thread
        workers, // hand the request to the worker pool
    };
    struct Decision {
        Place place = Place::busy;
        // For a handler that may wait and is tried here: the time by which it answers or declines.
        std::optional<timing::Deadline> deadline;
        time_point admitted;
    };

    explicit Dispatcher(Limits limits, std::shared_ptr<timing::Clock> clock = timing::steady_clock(),
                        std::shared_ptr<Pacing> pacing = nullptr);

    // When a request from `peer` that arrived at `arrived` may be admitted: then, at a later turn (its
    // session keeps it until the clock reaches it), or never (nothing: the connection is closed).
    std::optional<time_point> turn(const boost::asio::ip::address& peer, time_point arrived);

    // A request came for `target` (path and query), whose handler waits as `blocking` says. Unless the
    // decision is busy, the request counts as in processing until finished().
    Decision admit(Blocking blocking, std::string_view target);
    // After the handler ran here, with how it declined (Handling::declined): whether its answer stands
    // (true), or the request goes on to the worker pool (false). Learns the target's speed.
    bool answered_here(std::string_view target, const Decision& decision, Decline declined);
    // The handler of an admitted request is done.
    void finished() { in_flight_.fetch_sub(1); }

    // Answers handed to connections and not written yet.
    void hold_answer(std::size_t bytes) { answer_bytes_.fetch_add(bytes); }
    void release_answer(std::size_t bytes) { answer_bytes_.fetch_sub(bytes); }

    int in_flight() const { return in_flight_.load(); }
    std::size_t answer_bytes() const { return answer_bytes_.load(); }
    std::size_t answer_budget() const { return limits_.answer_budget; }
    timing::Clock& clock() const { return *clock_; }

private:
    const Limits limits_;
    const std::shared_ptr<timing::Clock> clock_;
    const std::shared_ptr<Pacing> pacing_;
    std::atomic<int> in_flight_{0};
    std::atomic<std::size_t> answer_bytes_{0};
    SlowTargets slow_targets_;
};

} // namespace http
