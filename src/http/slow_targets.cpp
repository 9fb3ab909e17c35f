// The memory of slow targets; see slow_targets.h.
#include "http/slow_targets.h"

#include <algorithm>
#include <functional>

namespace http {

namespace {

struct Place {
    std::size_t slot;
    std::uint64_t tag; // the hash's high bits, as a slot holds them
};

Place place_of(std::string_view target, std::size_t slots, std::uint64_t hash_mask) {
    const std::uint64_t hash = std::hash<std::string_view>{}(target);
    return {hash % slots, hash & hash_mask};
}

// Overruns in a row counted at most: the time remembered has long reached `longest` by then.
constexpr std::uint64_t kMostStrikes = 20;

} // namespace

std::uint64_t SlowTargets::milliseconds(Clock::time_point when) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
}

void SlowTargets::remember(std::string_view target, Clock::time_point now) {
    const auto [slot, tag] = place_of(target, kSlots, kHashMask);
    const std::uint64_t entry = slots_[slot].load(std::memory_order_relaxed);
    std::uint64_t strikes = 0;
    if (entry != 0 && (entry & kHashMask) == tag)
        strikes = std::min(((entry >> kStrikeShift) & 0xff) + 1, kMostStrikes);
    const std::uint64_t span = std::min(longest_, first_ << strikes);
    const std::uint64_t until = (milliseconds(now) + span) & kTimeMask;
    slots_[slot].store(tag | (strikes << kStrikeShift) | until, std::memory_order_relaxed);
}

void SlowTargets::forget(std::string_view target) {
    const auto [slot, tag] = place_of(target, kSlots, kHashMask);
    // Read first: the slots are shared by the I/O threads, and nearly every answer in time finds its
    // target unknown.
    const std::uint64_t entry = slots_[slot].load(std::memory_order_relaxed);
    if (entry != 0 && (entry & kHashMask) == tag) slots_[slot].store(0, std::memory_order_relaxed);
}

bool SlowTargets::remembered(std::string_view target, Clock::time_point now) const {
    const auto [slot, tag] = place_of(target, kSlots, kHashMask);
    const std::uint64_t entry = slots_[slot].load(std::memory_order_relaxed);
    if (entry == 0 || (entry & kHashMask) != tag) return false;
    // Time left, on the wrapping clock: within (0, longest] while the entry holds.
    const std::uint64_t left = ((entry & kTimeMask) - milliseconds(now)) & kTimeMask;
    return left > 0 && left <= longest_;
}

} // namespace http
