// The event log, and the log sink of the running Windows service; see host_windows.h.
//
// Events are written under the service's name as source. Nothing registers a message file for that
// source, so the event viewer shows the text as the event's only insertion string.
#include "app/daily_log_windows.h"
#include "app/host_windows.h"

#include "platform/executable_path.h"
#include "text/wide_windows.h"

#include <mutex>

namespace app::win {
namespace {

// The service's source in the event log, registered for as long as the object lives.
class EventSource {
public:
    EventSource() : handle_(RegisterEventSourceW(nullptr, service_name().c_str())) {}
    ~EventSource() {
        if (handle_) DeregisterEventSource(handle_);
    }
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    // Whether the source could be registered; nothing is written otherwise.
    explicit operator bool() const { return handle_ != nullptr; }

    // The one place an event is written: `type` is EVENTLOG_ERROR_TYPE or EVENTLOG_WARNING_TYPE.
    void write(WORD type, const std::wstring& text) const {
        if (!handle_) return;
        const wchar_t* strings[] = {text.c_str()};
        ReportEventW(handle_, type, 0, 0, nullptr, 1, 0, strings, nullptr);
    }

private:
    HANDLE handle_;
};

class EventLogSink final : public logging::Sink {
public:
    EventLogSink()
        : files_(platform::executable_path().parent_path(), platform::executable_path().stem().wstring()) {}

    void write(logging::Level level, std::string_view message) override {
        const std::wstring wide = text::widen(message);
        if (level == logging::Level::error || level == logging::Level::warning)
            events_.write(level == logging::Level::error ? EVENTLOG_ERROR_TYPE : EVENTLOG_WARNING_TYPE, wide);
        const std::lock_guard lock(mutex_);
        if (!files_.write(level, message) && !told_no_file_ && events_) {
            told_no_file_ = true; // said once: the folder may be read-only
            events_.write(EVENTLOG_WARNING_TYPE, L"the log file beside the program cannot be written");
        }
        write_line(STD_ERROR_HANDLE, text::widen(logging::level_name(level)) + L": " + wide);
    }

private:
    EventSource events_;
    std::mutex mutex_;
    DailyLogFiles files_;
    bool told_no_file_ = false;
};

} // namespace

void report_error_event(const std::wstring& text) {
    EventSource().write(EVENTLOG_ERROR_TYPE, text);
}

std::shared_ptr<logging::Sink> service_log_sink() {
    return std::make_shared<EventLogSink>();
}

} // namespace app::win
