// Which request targets proved too slow to be answered on an I/O thread, remembered for a while.
//
// A handler that rarely waits is tried on the connection's own thread under a deadline; one that passes it
// declines and runs again on the worker pool. Its target (path and query) is remembered here, so that the
// next requests for it go straight to the pool instead of spending the deadline again first. How long
// grows with each overrun in a row: one overrun (the thread was preempted, say) sends the target to the
// pool for `first` only, a target that overruns whenever it is tried for up to `longest`. An answer in
// time forgets it.
//
// A fixed table of hashes, shared by the I/O threads without a lock: two targets whose hashes share a
// slot take turns in it, and one sent to the pool by a stale or shared entry is only answered there.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace http {

class SlowTargets {
public:
    using Clock = std::chrono::steady_clock;

    explicit SlowTargets(std::chrono::milliseconds first = std::chrono::milliseconds(50),
                         std::chrono::milliseconds longest = std::chrono::seconds(10))
        : first_(first.count()), longest_(longest.count()) {}

    // The target overran its deadline.
    void remember(std::string_view target, Clock::time_point now);
    // The target was answered in time.
    void forget(std::string_view target);
    // Whether the target is to go straight to the pool now.
    bool remembered(std::string_view target, Clock::time_point now) const;

private:
    static constexpr std::size_t kSlots = 1024;
    // A slot: the hash's high 32 bits, the overruns in a row (8 bits), and the time the entry holds until
    // in milliseconds modulo 2^24 (about 4.6 hours; it is only compared over spans of up to `longest`).
    // Zero: empty.
    static constexpr unsigned kTimeBits = 24;
    static constexpr std::uint64_t kTimeMask = (std::uint64_t{1} << kTimeBits) - 1;
    static constexpr unsigned kStrikeShift = kTimeBits;
    static constexpr std::uint64_t kHashMask = ~std::uint64_t{0} << 32;

    static std::uint64_t milliseconds(Clock::time_point when);

    std::uint64_t first_;
    std::uint64_t longest_;
    std::array<std::atomic<std::uint64_t>, kSlots> slots_{};
};

} // namespace http
