// Levels and the standard-error sink; see logging.h.
#include "logging/logging.h"

#include "platform/local_time.h"
#include "text/ascii.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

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
// Gathered lines beyond this wake the flusher before its time.
constexpr std::size_t kFlushAt = 64 * 1024;
// Beyond this (standard error does not take them as fast as they come), the thread that logs writes
// them itself, and so waits, rather than the lines piling up in memory.
constexpr std::size_t kWriteAt = 1024 * 1024;

// "2026-01-31T12:00:00Z ": formatted once a second per thread.
std::string_view utc_stamp() {
    thread_local std::time_t second = -1;
    thread_local char stamp[32];
    thread_local std::size_t length = 0;
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    if (now != second) {
        const std::tm utc = platform::utc_time(now);
        length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &utc);
        second = now;
    }
    return {stamp, length};
}
} // namespace

StderrSink::StderrSink(std::shared_ptr<timing::Clock> clock) : clock_(std::move(clock)) {
    const char* stream = std::getenv("JOURNAL_STREAM");
    journal_ = stream != nullptr && *stream != '\0';
    flusher_ = std::thread([this] {
        std::unique_lock lock(mutex_);
        while (!closing_) {
            clock_->wait_until(lock, wake_, clock_->now() + kFlushEvery,
                               [this] { return closing_ || pending_.size() >= kFlushAt; });
            if (pending_.empty()) continue;
            lock.unlock();
            const std::lock_guard output(output_);
            lock.lock();
            write_pending(lock);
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
    const std::lock_guard output(output_);
    std::unique_lock lock(mutex_);
    write_pending(lock);
}

void StderrSink::write_pending(std::unique_lock<std::mutex>& lock) {
    if (pending_.empty()) return;
    writing_.swap(pending_);
    lock.unlock();
    std::fwrite(writing_.data(), 1, writing_.size(), stderr);
    std::fflush(stderr);
    writing_.clear();
    // A burst may have grown the buffer far beyond what ordinary traffic needs.
    if (writing_.capacity() > 4 * kFlushAt) writing_.shrink_to_fit();
    lock.lock();
}

void StderrSink::append_line(Level level, std::string_view message) {
    if (journal_) {
        // syslog priorities: 3 error, 4 warning, 6 info, 7 debug.
        static constexpr char priority[] = {'3', '4', '6', '7'};
        pending_ += '<';
        pending_ += priority[static_cast<int>(level)];
        pending_ += '>';
    } else {
        pending_ += utc_stamp();
        pending_ += level_name(level);
        pending_ += ": ";
    }
    // One line per entry: a message with line breaks (a driver's) stays one entry.
    while (true) {
        const auto brk = message.find_first_of("\r\n");
        pending_ += message.substr(0, brk);
        if (brk == std::string_view::npos) break;
        pending_ += ' ';
        message.remove_prefix(brk + 1);
    }
    pending_ += '\n';
}

void StderrSink::write(Level level, std::string_view message) {
    if (level > Level::warning) {
        std::unique_lock lock(mutex_);
        append_line(level, message);
        if (pending_.size() < kFlushAt) return;
        if (pending_.size() < kWriteAt) {
            lock.unlock();
            wake_.notify_one();
            return;
        }
    }
    // An error or a warning goes out now, after every line gathered before it.
    const std::lock_guard output(output_);
    std::unique_lock lock(mutex_);
    if (level <= Level::warning) append_line(level, message);
    write_pending(lock);
}

const Logger& null_logger() {
    static const Logger logger(std::make_shared<NullSink>(), Level::error);
    return logger;
}

} // namespace logging
