// Admission and scheduling of requests; see dispatcher.h.
#include "http/dispatcher.h"

#include <utility>

namespace http {

Dispatcher::Dispatcher(Limits limits, std::shared_ptr<timing::Clock> clock, std::shared_ptr<Pacing> pacing)
    : limits_(limits), clock_(std::move(clock)), pacing_(std::move(pacing)) {}

std::optional<Dispatcher::time_point> Dispatcher::turn(const boost::asio::ip::address& peer,
                                                       time_point arrived) {
    // Without pacing the turn is the arrival time itself, so the request has nothing to wait for.
    if (!pacing_) return arrived;
    return pacing_->turn(peer, arrived);
}

Dispatcher::Decision Dispatcher::admit(Blocking blocking, std::string_view target) {
    Decision decision;
    // Adding before comparing claims the slot in one atomic step, so two threads cannot both take
    // the last one. With a limit of 32, the 33rd request reads 32 and gives its slot back.
    if (in_flight_.fetch_add(1) >= limits_.max_in_flight) {
        in_flight_.fetch_sub(1);
        return decision;
    }
    // A handler that never waits is let through even over the budget. The refusal returns the slot
    // here, since finished() is only for admitted requests.
    if (blocking != Blocking::no && answer_bytes_.load() > limits_.answer_budget) {
        in_flight_.fetch_sub(1);
        return decision;
    }
    if (blocking == Blocking::no) {
        decision.place = Place::here;
        return decision;
    }
    decision.place = Place::workers;
    if (blocking == Blocking::rarely && limits_.inline_budget.count() > 0) {
        // One reading of the clock serves the lookup, the deadline and, through the decision, the
        // time answered_here() remembers the target with.
        decision.admitted = clock_->now();
        if (!slow_targets_.remembered(target, decision.admitted)) {
            decision.place = Place::here;
            decision.deadline = timing::Deadline{decision.admitted + limits_.inline_budget, clock_.get()};
        }
    }
    return decision;
}

bool Dispatcher::answered_here(std::string_view target, const Decision& decision, Decline declined) {
    // A handler that never waits declines only when a step before it would have to (not_now).
    if (!decision.deadline) return declined == Decline::no;
    switch (declined) {
    case Decline::no:
        slow_targets_.forget(target);
        return true;
    case Decline::too_slow:
        slow_targets_.remember(target, decision.admitted);
        return false;
    // A lock held or a missing connection says nothing about the target's speed, so what is
    // remembered of it stays unchanged.
    case Decline::not_now:
        return false;
    }
    return false;
}

} // namespace http
