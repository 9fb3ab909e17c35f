// A clock that stands still until the test moves it, for parts whose threads act on time (the connection
// pool, the standard-error sink). The test moves it with advance(); a thread whose wait ends by the new time
// wakes up, acts, and waits on the clock again, and wait_for_waiters() tells when it does: the test then
// looks at what the thread did without sleeping, and no pass of the thread is missed or comes early.
#pragma once

#include "timing/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace testing_support {

class ManualClock final : public timing::Clock {
public:
    // How long wait_for_waiters() waits for threads that do not come: a failed test rather than a hung one.
    static constexpr auto kGiveUpAfter = std::chrono::seconds(10);

    time_point now() const override {
        const std::lock_guard guard(mutex_);
        return now_;
    }

    using Clock::wait_until;
    std::cv_status wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                              time_point deadline) override {
        Waiter self{deadline, lock.mutex(), &wake};
        {
            const std::lock_guard guard(mutex_);
            if (now_ >= deadline) return std::cv_status::timeout;
            waiters_.push_back(&self);
        }
        registered_.notify_all();
        // `lock` is held from the look at the time above until wait() releases it, and advance() takes
        // that mutex before it notifies: the wake-up cannot come before this thread waits.
        wake.wait(lock);
        bool taken = false; // by advance(): the time came
        {
            const std::lock_guard guard(mutex_);
            const auto found = std::ranges::find(waiters_, &self);
            taken = found == waiters_.end();
            if (!taken) waiters_.erase(found);
        }
        // advance() took this waiter out of the list and marks it due under `lock`'s mutex: the waiter, on
        // this stack, must be there until it has.
        while (taken && !self.due)
            wake.wait(lock);
        return taken ? std::cv_status::timeout : std::cv_status::no_timeout;
    }

    // Moves the time on by `step`; each thread whose wait ends by then wakes up.
    void advance(duration step) {
        std::vector<Waiter*> due;
        {
            const std::lock_guard guard(mutex_);
            now_ += step;
            const auto first_due =
                std::stable_partition(waiters_.begin(), waiters_.end(),
                                      [&](const Waiter* waiter) { return waiter->deadline > now_; });
            due.assign(first_due, waiters_.end());
            waiters_.erase(first_due, waiters_.end());
        }
        for (Waiter* waiter : due) {
            const std::lock_guard guard(*waiter->mutex);
            waiter->due = true;
            waiter->wake->notify_all();
        }
    }

    // Waits until at least `count` threads wait on this clock for a time still to come; false when they do
    // not within kGiveUpAfter. After advance(), a thread the time woke is counted again once it has done
    // what fell due and waits for its next time.
    [[nodiscard]] bool wait_for_waiters(std::size_t count) {
        std::unique_lock guard(mutex_);
        return registered_.wait_for(guard, kGiveUpAfter, [&] { return waiters_.size() >= count; });
    }

private:
    // A thread in wait_until(), on its own stack.
    struct Waiter {
        time_point deadline;
        std::mutex* mutex; // the thread's own, held whenever `due` is read or written
        std::condition_variable* wake;
        bool due = false;
    };

    mutable std::mutex mutex_; // now_ and waiters_; taken after a waiter's own mutex, never before
    std::condition_variable registered_;
    time_point now_{};
    std::vector<Waiter*> waiters_;
};

} // namespace testing_support
