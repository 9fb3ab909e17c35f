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

StderrSink::StderrSink() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    journal_ = stream != nullptr && *stream != '\0';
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
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

const Logger& null_logger() {
    static const Logger logger(std::make_shared<NullSink>(), Level::error);
    return logger;
}

} // namespace logging
