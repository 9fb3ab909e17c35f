// A log sink that keeps every line in memory, for tests that check what the service logs.
#pragma once

#include "logging/logging.h"

#include <mutex>
#include <string>
#include <vector>

namespace testing_support {

class CapturedLog final : public logging::Sink {
public:
    void write(logging::Level level, std::string_view message) override {
        const std::lock_guard lock(mutex_);
        lines_.push_back(std::string(logging::level_name(level)) + ": " + std::string(message));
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

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace testing_support
