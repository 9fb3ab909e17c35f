// A log sink that keeps every line in memory, for tests that check what the service logs.
//
// A line is often written just after the event a test sees (the access line of an answer follows its
// last byte), so a test waits for it: each new line wakes the waiters, which wait at most a bound.
#pragma once

#include "logging/logging.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

class CapturedLog final : public logging::Sink {
public:
    // How long a wait lasts at most unless told otherwise: ample for a line that is on its way, and paid
    // only by a test that fails.
    static constexpr std::chrono::milliseconds kWait{10000};

    void write(logging::Level level, std::string_view message) override {
        {
            const std::lock_guard lock(mutex_);
            lines_.push_back(std::string(logging::level_name(level)) + ": " + std::string(message));
        }
        written_.notify_all();
    }
    std::vector<std::string> lines() const {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    // The whole log as one text, a line per entry.
    std::string text() const {
        std::string all;
        for (const auto& line : lines())
            all += line + "\n";
        return all;
    }

    // Waits until `done(lines)` holds for the lines logged so far, checked now and after every new line,
    // or until `timeout` has passed; whether it holds.
    template <typename Done> bool wait_until(Done done, std::chrono::milliseconds timeout = kWait) const {
        std::unique_lock lock(mutex_);
        return written_.wait_for(lock, timeout, [&] { return done(std::as_const(lines_)); });
    }
    // Waits until a line holds `text`; whether one does.
    bool wait_for(std::string_view text, std::chrono::milliseconds timeout = kWait) const {
        return wait_for(text, 1, timeout) >= 1;
    }
    // Waits until `count` lines hold `text`; how many do when the wait ends (more than `count` if more
    // were there already).
    std::size_t wait_for(std::string_view text, std::size_t count,
                         std::chrono::milliseconds timeout = kWait) const {
        std::size_t found = 0;
        wait_until(
            [&](const std::vector<std::string>& lines) {
                found = static_cast<std::size_t>(std::ranges::count_if(
                    lines, [&](const std::string& line) { return line.find(text) != std::string::npos; }));
                return found >= count;
            },
            timeout);
        return found;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable written_;
    std::vector<std::string> lines_;
};

} // namespace testing_support
