// Levels and the standard-error sink; see logging.h.
#include "logging/logging.h"

#include "text/ascii.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace logging {

std::string_view level_name(Level level) {
    switch (level) {
    case Level::error:
        return "error";
    case Level::warning:
        return "warning";
    case Level::info:
        return "info";
    case Level::debug:
        return "debug";
    }
    return "info";
}

std::optional<Level> parse_level(std::string_view name) {
    const std::string lower = text::ascii_lower(name);
    if (lower == "error") return Level::error;
    if (lower == "warning" || lower == "warn") return Level::warning;
    if (lower == "info" || lower == "information") return Level::info;
    if (lower == "debug") return Level::debug;
    return std::nullopt;
}

namespace {
constexpr auto kFlushEvery = std::chrono::milliseconds(100);
constexpr std::size_t kFlushAt = 64 * 1024;
} // namespace

StderrSink::StderrSink() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    journal_ = stream != nullptr && *stream != '\0';
    flusher_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!closing_) {
            wake_.wait_for(lock, kFlushEvery);
            write_pending();
        }
    });
}

StderrSink::~StderrSink() {
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_one();
    flusher_.join();
    const std::lock_guard lock(mutex_);
    write_pending();
}

void StderrSink::write_pending() {
    if (pending_.empty()) return;
    std::fwrite(pending_.data(), 1, pending_.size(), stderr);
    std::fflush(stderr);
    pending_.clear();
    // A burst may have grown the buffer far beyond what ordinary traffic needs.
    if (pending_.capacity() > 4 * kFlushAt) pending_.shrink_to_fit();
}

void StderrSink::write(Level level, std::string_view message) {
    std::string line;
    line.reserve(message.size() + 40);
    if (journal_) {
        // syslog priorities: 3 error, 4 warning, 6 info, 7 debug.
        static constexpr char priority[] = {'3', '4', '6', '7'};
        line += '<';
        line += priority[static_cast<int>(level)];
        line += '>';
    } else {
        const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm utc{};
#ifdef _WIN32
        gmtime_s(&utc, &now);
#else
        gmtime_r(&now, &utc);
#endif
        char stamp[32];
        line.append(stamp, std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &utc));
        line += level_name(level);
        line += ": ";
    }
    // One line per entry: a message with line breaks (a driver's) stays one entry.
    for (const char c : message)
        line += c == '\n' || c == '\r' ? ' ' : c;
    line += '\n';
    const std::lock_guard lock(mutex_);
    pending_ += line;
    if (level <= Level::warning || pending_.size() >= kFlushAt) write_pending();
}

const Logger& null_logger() {
    static const Logger logger(std::make_shared<NullSink>(), Level::error);
    return logger;
}

} // namespace logging
