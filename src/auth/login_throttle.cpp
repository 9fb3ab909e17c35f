// The slowing of an address that keeps failing to log in; see login_throttle.h.
#include "auth/login_throttle.h"

#include <algorithm>

namespace auth {
namespace {

// Counts refused logins per address over a sliding minute and, past the limit, hands out spaced
// turns until the slowing ends. failed() writes the state that turn() and slowed() read: the
// table, guarded by mutex_, and the atomic slowed_until_, which lets both answer without the lock
// while no address is slowed.
constexpr std::chrono::minutes kWindow{1};

} // namespace

std::string LoginThrottle::key_of(const boost::asio::ip::address& address) {
    if (address.is_v4()) {
        const auto bytes = address.to_v4().to_bytes();
        return std::string(bytes.begin(), bytes.end());
    }
    // IPv4 and IPv6 keys share one table; their lengths, 4 and 8 bytes, keep them from colliding.
    const auto bytes = address.to_v6().to_bytes();
    return std::string(bytes.begin(), bytes.begin() + 8);
}

void LoginThrottle::forget_idle(time_point now) {
    std::erase_if(addresses_, [&](const auto& entry) {
        const Address& address = entry.second;
        // Both conditions are needed: with a slowed_for under a minute, the slowing can end while
        // the failures still count.
        return address.slowed_until <= now &&
               (address.failures.empty() || address.failures.back() + kWindow <= now);
    });
}

bool LoginThrottle::failed(const boost::asio::ip::address& address) {
    if (limits_.failures_per_minute <= 0) return false;
    const auto now = clock_->now();
    const std::lock_guard guard(mutex_);
    auto key = key_of(address);
    auto found = addresses_.find(key);
    if (found == addresses_.end()) {
        // The scan of the whole table is paid only when it is full. If it frees nothing, this
        // failure goes uncounted.
        if (addresses_.size() >= limits_.addresses) forget_idle(now);
        if (addresses_.size() >= limits_.addresses) return false;
        found = addresses_.emplace(std::move(key), Address{}).first;
    }
    auto& failures = found->second.failures;
    while (!failures.empty() && failures.front() + kWindow <= now)
        failures.pop_front();
    failures.push_back(now);
    const auto most = static_cast<std::size_t>(limits_.failures_per_minute);
    if (failures.size() <= most) return false;
    // With a limit of 20, the 21st failure within the minute gets here and 20 stay, so one more
    // within their minute exceeds the limit again and prolongs the slowing.
    failures.pop_front(); // only whether more than `most` fell within the minute matters
    // Must be read before the next line overwrites slowed_until.
    const bool starts = found->second.slowed_until <= now;
    found->second.slowed_until = now + limits_.slowed_for;
    const auto until = found->second.slowed_until.time_since_epoch().count();
    auto latest = slowed_until_.load();
    // Only ever raises the shared maximum; a failed exchange reloads `latest`, and the loop ends
    // once another value is as late.
    while (latest < until && !slowed_until_.compare_exchange_weak(latest, until)) {
    }
    return starts;
}

std::optional<LoginThrottle::time_point> LoginThrottle::turn(const boost::asio::ip::address& address,
                                                             time_point now) {
    if (slowed_until_.load(std::memory_order_relaxed) <= now.time_since_epoch().count()) return now;
    const std::lock_guard guard(mutex_);
    const auto found = addresses_.find(key_of(address));
    if (found == addresses_.end() || found->second.slowed_until <= now) return now;
    auto& next = found->second.next_turn;
    const auto at = std::max(now, next);
    // With the default limits, requests arriving together get turns at 0, 250, 500 ms and so on up
    // to 30 s, which makes 121; the next would wait 30.25 s and gets none. It returns before
    // next_turn moves, so requests not taken do not lengthen the queue.
    if (at - now > limits_.longest_wait) return std::nullopt;
    next = at + limits_.spacing;
    return at;
}

bool LoginThrottle::slowed(const boost::asio::ip::address& address) {
    const auto now = clock_->now();
    if (slowed_until_.load(std::memory_order_relaxed) <= now.time_since_epoch().count()) return false;
    const std::lock_guard guard(mutex_);
    const auto found = addresses_.find(key_of(address));
    return found != addresses_.end() && found->second.slowed_until > now;
}

} // namespace auth
