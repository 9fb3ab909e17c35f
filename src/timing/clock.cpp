// The steady clock; see clock.h.
#include "timing/clock.h"

namespace timing {

// Takes both the time and the timed wait straight from the standard library, and shares one clock
// object, created by the first steady_clock() call.
Clock::time_point SteadyClock::now() const {
    return std::chrono::steady_clock::now();
}

std::cv_status SteadyClock::wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                                       time_point deadline) {
    return wake.wait_until(lock, deadline);
}

std::shared_ptr<Clock> steady_clock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SteadyClock>();
    return clock;
}

} // namespace timing
