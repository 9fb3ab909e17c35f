// The time the service's own threads go by, and their waits on it. Everything runs on the steady clock;
// a part with a thread that acts on time (the connection pool's closing of idle connections, the log's
// flush) takes a Clock, so that a test can give one it moves by hand and see exactly what happens when.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace timing {

class Clock {
public:
    using duration = std::chrono::steady_clock::duration;
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;

    virtual time_point now() const = 0;

    // Waits as std::condition_variable::wait_until does, with the deadline on this clock: until `wake` is
    // notified (or wakes spuriously), or until `deadline`. `lock` holds the mutex that guards what `wake`
    // announces; it is released while waiting and held again on return.
    virtual std::cv_status wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                                      time_point deadline) = 0;

    // Waits until `done()` holds (true) or `deadline` comes with it still false (false), as the predicate
    // form of std::condition_variable::wait_until does.
    template <typename Predicate>
    bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, time_point deadline,
                    Predicate done) {
        while (!done())
            if (wait_until(lock, wake, deadline) == std::cv_status::timeout) return done();
        return true;
    }
};

// std::chrono::steady_clock, with the condition variable's own timed wait.
class SteadyClock final : public Clock {
public:
    time_point now() const override;
    using Clock::wait_until;
    std::cv_status wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                              time_point deadline) override;
};

// A time limit: a moment on a given clock, for a part that checks it without owning that clock (a database
// connection checking the deadline a request was given). The clock outlives every use of the deadline.
struct Deadline {
    Clock::time_point at;
    const Clock* clock = nullptr;

    bool passed() const { return clock->now() >= at; }
};

// One SteadyClock for the whole process: what every part that takes a clock uses unless told otherwise.
std::shared_ptr<Clock> steady_clock();

} // namespace timing
