// The log: one small interface with four levels, written to wherever the host points it (standard error on
// Linux, where systemd's journal keeps it; the event log on Windows). The service creates one Logger and
// hands it to every part that reports something; nothing logs through a global.
//
// What is logged never holds a password, a credential or a request's parameter value: callers pass
// messages built from names, counts and the database's own texts.
#pragma once

#include "timing/clock.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace logging {

enum class Level { error, warning, info, debug };

// "error", "warning", "info", "debug".
std::string_view level_name(Level level);
// The level a LogLevel setting names (any case; "warn" and "information" too); nullopt when unknown.
std::optional<Level> parse_level(std::string_view name);

// Where lines go. write() may be called from many threads at once.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(Level level, std::string_view message) = 0;
};

// One line per call, prefixed with the time and the level on a terminal; under systemd (JOURNAL_STREAM
// set) with the journal's priority prefix instead, since the journal stamps the time itself.
//
// Errors and warnings are written at once. Info and debug lines (the access log: one per request) are
// gathered and written together, at the latest a tenth of a second later, before any error or warning,
// and when the sink goes: a busy service then pays one write for many requests instead of one each. The
// tenth of a second is measured on `clock`.
class StderrSink final : public Sink {
public:
    explicit StderrSink(std::shared_ptr<timing::Clock> clock = timing::steady_clock());
    ~StderrSink() override;
    StderrSink(const StderrSink&) = delete;
    StderrSink& operator=(const StderrSink&) = delete;
    void write(Level level, std::string_view message) override;

private:
    void append_line(Level level, std::string_view message); // with mutex_ held
    // Writes what is pending. With output_ held, and lock (on mutex_) held on entry and on return; it is
    // released during the write itself, so that other threads go on gathering lines.
    void write_pending(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<timing::Clock> clock_;
    std::mutex output_; // one writer at a time, in order; taken before mutex_
    std::mutex mutex_;  // pending_ and closing_
    std::condition_variable wake_;
    std::string pending_;
    std::string writing_; // the lines being written, outside mutex_
    bool closing_ = false;
    bool journal_;
    std::thread flusher_;
};

// Drops everything: for tests and tools that have nowhere to report.
class NullSink final : public Sink {
public:
    void write(Level, std::string_view) override {}
};

class Logger {
public:
    explicit Logger(std::shared_ptr<Sink> sink, Level threshold = Level::info)
        : sink_(std::move(sink)), threshold_(threshold) {}

    bool enabled(Level level) const { return level <= threshold_.load(std::memory_order_relaxed); }
    void set_threshold(Level level) { threshold_.store(level, std::memory_order_relaxed); }

    void write(Level level, std::string_view message) const {
        if (enabled(level)) sink_->write(level, message);
    }
    void error(std::string_view message) const { write(Level::error, message); }
    void warning(std::string_view message) const { write(Level::warning, message); }
    void info(std::string_view message) const { write(Level::info, message); }
    void debug(std::string_view message) const { write(Level::debug, message); }

private:
    std::shared_ptr<Sink> sink_;
    std::atomic<Level> threshold_;
};

// A logger that writes nothing, for code paths built without a service (unit tests, tools).
const Logger& null_logger();

} // namespace logging
