// The Windows host and the program's entry: registers and removes the service with the service manager,
// and runs it when the service manager starts the program.
//
// The switches are app/command_line.h's. Registration creates the
// service "ZorvelService" (own process, manual start, normal error control, no account: local system) for
// this executable's full path, then writes the description to the values Name and Description of its
// registry key. Outcomes are shown in a message box and, when the program has a console or redirected
// output, written there too, so that an administrator at a prompt and a script both see them; /silent
// hides success only. Exit code 0 on success, 1 on failure.
//
// Without switches the program connects to the service manager. The service module is created first, on
// the main thread; the service manager's controls then arrive on that thread (the dispatcher's) and are
// queued to the service thread, which starts and stops the module one control at a time.
#include "app/command_line.h"
#include "app/service.h"
#include "app/texts.h"
#include "platform/executable_path.h"
#include "platform/local_time.h"
#include "settings/settings.h"
#include "text/wide_windows.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace app {
namespace {

// The wait hint reported with every pending state.
constexpr DWORD kWaitHintMs = 5000;

// ---- Text ------------------------------------------------------------------------------------------

using text::widen;

const std::wstring kServiceName = widen(texts::kServiceName);
const std::wstring kDisplayName = widen(texts::kDisplayName);

// "Service failed on %s: %s".
std::wstring failed_on(std::wstring_view control, std::wstring_view message) {
    return widen(texts::kServiceFailedOn) + std::wstring(control) + L": " + std::wstring(message);
}

// ---- Errors ----------------------------------------------------------------------------------------

// A failed system call, carrying its error code; the text is looked up only when it is reported.
struct Win32Error {
    DWORD code;
};

[[noreturn]] void fail(DWORD code) {
    throw Win32Error{code};
}
[[noreturn]] void fail_last() {
    fail(GetLastError());
}

// The system's text for an error code, in the user's language, without the trailing line end.
std::wstring system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? L"Error " + std::to_wstring(code) : message;
}

// The message of the exception being handled; call only inside a catch block.
std::wstring current_failure() {
    try {
        throw;
    } catch (const Win32Error& e) {
        return system_message(e.code);
    } catch (const std::system_error& e) {
        if (e.code().category() == std::system_category())
            return system_message(static_cast<DWORD>(e.code().value()));
        return widen(e.what());
    } catch (const std::exception& e) {
        return widen(e.what());
    } catch (...) {
        return L"unknown failure";
    }
}

// ---- Handles ---------------------------------------------------------------------------------------

struct ServiceHandleCloser {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// ---- Reporting -------------------------------------------------------------------------------------

// A standard handle that leads somewhere: a console, a file or a pipe.
HANDLE attached(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    return GetFileType(handle) == FILE_TYPE_UNKNOWN ? nullptr : handle;
}

// Writes one line: as UTF-16 to a console, as UTF-8 to a file or a pipe. Returns false when there is
// nowhere to write.
bool write_line(DWORD which, const std::wstring& text) {
    const HANDLE handle = attached(which);
    if (!handle) return false;
    const std::wstring line = text + L"\r\n";
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(handle, &mode))
        return WriteConsoleW(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    const std::string bytes = text::to_utf8(line);
    return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Whether a message box can be seen. A process in a window station without a visible desktop (a service
// session, a scheduled task) would wait forever on a box nobody can close.
bool can_show_message_box() {
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void show(const std::wstring& text, bool failure) {
    write_line(failure ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, text);
    if (can_show_message_box())
        MessageBoxW(nullptr, text.c_str(), kDisplayName.c_str(),
                    MB_OK | MB_SETFOREGROUND | (failure ? MB_ICONERROR : MB_ICONINFORMATION));
}

// ---- Registration ----------------------------------------------------------------------------------

// The command the service manager runs: the full path, quoted when it holds a blank, since the service
// manager would otherwise try "C:\Program.exe" for "C:\Program Files\...".
std::wstring service_command() {
    std::wstring path = platform::executable_path().wstring();
    if (path.find(L' ') != std::wstring::npos) path = L'"' + path + L'"';
    return path;
}

ServiceHandle open_manager() {
    ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!manager) fail_last();
    return manager;
}

void write_string(HKEY key, const wchar_t* name, const std::wstring& value) {
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    const LSTATUS status =
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    if (status != ERROR_SUCCESS) fail(static_cast<DWORD>(status));
}

// ServiceAfterInstall: the description under the service's key. The key is opened, never created: when
// the service manager keeps it elsewhere, nothing is written and the installation stands.
void after_install() {
    const std::wstring path = L"SYSTEM\\CurrentControlSet\\Services\\" + kServiceName;
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WRITE, &raw) != ERROR_SUCCESS)
        return;
    const Key key(raw);
    const std::wstring description = widen(texts::kDescription);
    write_string(key.get(), L"Name", description);
    write_string(key.get(), L"Description", description);
}

void install() {
    const ServiceHandle manager = open_manager();
    const std::wstring command = service_command();
    const ServiceHandle service(CreateServiceW(manager.get(), kServiceName.c_str(), kDisplayName.c_str(),
                                               SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                               SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, command.c_str(),
                                               nullptr, nullptr, nullptr, nullptr, nullptr));
    if (!service) fail_last();
    try {
        after_install();
    } catch (...) {
        // Half an installation is none: take the registration back and report the write's failure.
        DeleteService(service.get());
        throw;
    }
}

void uninstall() {
    const ServiceHandle manager = open_manager();
    const ServiceHandle service(OpenServiceW(manager.get(), kServiceName.c_str(), DELETE));
    if (!service) fail_last();
    if (!DeleteService(service.get())) fail_last();
}

int run_registration(bool install_service, bool silent) {
    std::wstring message;
    bool ok = true;
    try {
        install_service ? install() : uninstall();
    } catch (...) {
        ok = false;
        message = current_failure();
    }
    if (ok) {
        if (!silent) show(widen(install_service ? texts::kInstalled : texts::kUninstalled), false);
        return 0;
    }
    const auto& failed = install_service ? texts::kInstallFailed : texts::kUninstallFailed;
    show(L"Service \"" + kDisplayName + L"\"" + widen(failed) + L"\"" + message + L"\"", true);
    return 1;
}

// ---- Running under the service manager -------------------------------------------------------------

// Writes an error event with the service's name as its source. Nothing registers a message file for
// that source, so the event viewer shows the text as the event's only insertion string.
void report_error_event(const std::wstring& text) {
    const HANDLE source = RegisterEventSourceW(nullptr, kServiceName.c_str());
    if (!source) return;
    const wchar_t* strings[] = {text.c_str()};
    ReportEventW(source, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(source);
}

// The log's own files: every line, each local day in a file of its own beside the program
// (WinZorvelAPI-YYYY-MM-DD.log, UTF-8), since the event log is no place for a line per request. When a
// day's file is opened, the files of days more than 14 days back are removed.
class DailyLogFiles {
public:
    DailyLogFiles(std::filesystem::path folder, std::wstring stem)
        : folder_(std::move(folder)), stem_(std::move(stem)) {}
    DailyLogFiles(const DailyLogFiles&) = delete;
    DailyLogFiles& operator=(const DailyLogFiles&) = delete;
    ~DailyLogFiles() {
        if (file_) std::fclose(file_);
    }

    // Whether the day's file could be opened; the caller holds the sink's lock.
    bool write(logging::Level level, std::string_view message) {
        const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        const std::tm local = platform::local_time(now);
        char stamp[32];
        const auto day = std::string(stamp, std::strftime(stamp, sizeof stamp, "%Y-%m-%d", &local));
        if (day != day_) open(day, now);
        if (!file_) return false;
        std::string line(stamp, std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local));
        line += logging::level_name(level);
        line += ": ";
        for (const char c : message)
            line += c == '\n' || c == '\r' ? ' ' : c;
        line += "\r\n";
        std::fwrite(line.data(), 1, line.size(), file_);
        std::fflush(file_);
        return true;
    }

private:
    static constexpr int kDaysKept = 14;

    void open(const std::string& day, std::time_t now) {
        if (file_) std::fclose(file_);
        day_ = day;
        file_ = _wfopen((folder_ / (stem_ + L"-" + widen(day) + L".log")).c_str(), L"ab");
        // The oldest day kept; dated names compare as text.
        const std::time_t oldest = now - static_cast<std::time_t>(kDaysKept) * 24 * 60 * 60;
        const std::tm local = platform::local_time(oldest);
        wchar_t first_kept[16];
        const auto length = std::wcsftime(first_kept, 16, L"%Y-%m-%d", &local);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
            const std::wstring name = entry.path().filename().wstring();
            const std::wstring prefix = stem_ + L"-";
            if (name.size() != prefix.size() + 10 + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
                name.compare(name.size() - 4, 4, L".log") != 0)
                continue;
            const std::wstring date = name.substr(prefix.size(), 10);
            const bool dated = std::all_of(date.begin(), date.end(), [i = 0](wchar_t c) mutable {
                const bool dash = i == 4 || i == 7;
                ++i;
                return dash ? c == L'-' : (c >= L'0' && c <= L'9');
            });
            if (dated && date < std::wstring(first_kept, length)) {
                std::error_code ignored;
                std::filesystem::remove(entry.path(), ignored);
            }
        }
    }

    std::filesystem::path folder_;
    std::wstring stem_;
    std::string day_;
    std::FILE* file_ = nullptr;
};

// The log of the service: errors and warnings to the event log, under the service's name as source; every
// line to the day's log file beside the program, and to standard error when the program has a console or
// redirected output (run by hand).
class EventLogSink final : public logging::Sink {
public:
    EventLogSink()
        : source_(RegisterEventSourceW(nullptr, kServiceName.c_str())),
          files_(platform::executable_path().parent_path(), platform::executable_path().stem().wstring()) {}
    ~EventLogSink() override {
        if (source_) DeregisterEventSource(source_);
    }
    void write(logging::Level level, std::string_view message) override {
        const std::wstring wide = widen(message);
        if (source_ && (level == logging::Level::error || level == logging::Level::warning))
            report(level == logging::Level::error ? EVENTLOG_ERROR_TYPE : EVENTLOG_WARNING_TYPE, wide);
        const std::lock_guard lock(mutex_);
        if (!files_.write(level, message) && !told_no_file_ && source_) {
            told_no_file_ = true; // said once: the folder may be read-only
            report(EVENTLOG_WARNING_TYPE, L"the log file beside the program cannot be written");
        }
        write_line(STD_ERROR_HANDLE, widen(logging::level_name(level)) + L": " + wide);
    }

private:
    void report(WORD type, const std::wstring& text) {
        const wchar_t* strings[] = {text.c_str()};
        ReportEventW(source_, type, 0, 0, nullptr, 1, 0, strings, nullptr);
    }

    HANDLE source_;
    std::mutex mutex_;
    DailyLogFiles files_;
    bool told_no_file_ = false;
};

// One run of the service: the status reported to the service manager, and the controls it sent that the
// service thread has not handled yet.
class ServiceRun {
public:
    explicit ServiceRun(Service& module) : module_(module) {}

    // The service thread, from the service manager's start to the service's stop.
    void main() {
        handle_ = RegisterServiceCtrlHandlerExW(kServiceName.c_str(), &ServiceRun::control, this);
        if (!handle_) {
            failed_ = true;
            return;
        }
        report(SERVICE_START_PENDING);
        try {
            module_.start();
        } catch (...) {
            report_error_event(failed_on(L"start", current_failure()));
            failed_ = true;
            report(SERVICE_STOPPED, ERROR_SERVICE_SPECIFIC_ERROR);
            return;
        }
        report(SERVICE_RUNNING);
        for (;;) {
            switch (next_control()) {
            case SERVICE_CONTROL_PAUSE:
                // Paused only in name: the listener stays open and requests are still served.
                report(SERVICE_PAUSED);
                break;
            case SERVICE_CONTROL_CONTINUE:
                report(SERVICE_RUNNING);
                break;
            default: // stop, or the system shutting down: close the listener before the process ends
                stop();
                report(SERVICE_STOPPED);
                return;
            }
        }
    }

    bool failed() const { return failed_; }

private:
    // Runs on the dispatcher's thread: hands the control to the service thread and returns at once.
    static DWORD WINAPI control(DWORD code, DWORD, void*, void* context) {
        auto* self = static_cast<ServiceRun*>(context);
        switch (code) {
        case SERVICE_CONTROL_INTERROGATE:
            return NO_ERROR; // the service manager already holds the last status reported
        case SERVICE_CONTROL_STOP:
        case SERVICE_CONTROL_SHUTDOWN:
        case SERVICE_CONTROL_PAUSE:
        case SERVICE_CONTROL_CONTINUE: {
            const std::lock_guard lock(self->mutex_);
            self->controls_.push_back(code);
            self->control_arrived_.notify_one();
            return NO_ERROR;
        }
        default:
            return ERROR_CALL_NOT_IMPLEMENTED;
        }
    }

    // Stopping waits for the requests in processing, which may wait on a database for longer than the
    // wait hint; a new check point every second tells the service manager the stop is still moving.
    void stop() {
        report(SERVICE_STOP_PENDING);
        auto stopped = std::async(std::launch::async, [this] {
            try {
                module_.stop();
            } catch (...) {
                report_error_event(failed_on(L"stop", current_failure()));
            }
        });
        while (stopped.wait_for(std::chrono::seconds(1)) != std::future_status::ready)
            report(SERVICE_STOP_PENDING);
    }

    DWORD next_control() {
        std::unique_lock lock(mutex_);
        control_arrived_.wait(lock, [this] { return !controls_.empty(); });
        const DWORD code = controls_.front();
        controls_.pop_front();
        return code;
    }

    // Controls are accepted only in a settled state; a pending state carries a check point and the wait
    // hint. A failed start reports a service-specific exit code, which "sc query" shows.
    void report(DWORD state, DWORD exit_code = NO_ERROR) {
        const bool pending =
            state == SERVICE_START_PENDING || state == SERVICE_STOP_PENDING || state == SERVICE_PAUSE_PENDING;
        SERVICE_STATUS status{};
        status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
        status.dwCurrentState = state;
        status.dwControlsAccepted =
            pending || state == SERVICE_STOPPED
                ? 0
                : SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN;
        status.dwWin32ExitCode = exit_code;
        status.dwServiceSpecificExitCode = exit_code == ERROR_SERVICE_SPECIFIC_ERROR ? 1 : 0;
        status.dwCheckPoint = pending ? ++check_point_ : 0;
        status.dwWaitHint = pending ? kWaitHintMs : 0;
        SetServiceStatus(handle_, &status);
    }

    Service& module_;
    SERVICE_STATUS_HANDLE handle_ = nullptr;
    DWORD check_point_ = 0;
    std::atomic<bool> failed_ = false; // read by the main thread once the dispatcher has returned
    std::mutex mutex_;
    std::condition_variable control_arrived_;
    std::deque<DWORD> controls_;
};

// The dispatcher's service entry has no context argument: the one run of this process.
ServiceRun* the_run = nullptr;

void WINAPI service_main(DWORD, wchar_t**) {
    the_run->main();
}

int serve() {
    Service module(settings::settings_path(platform::executable_path()), std::make_shared<EventLogSink>());
    ServiceRun run(module);
    the_run = &run;
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(kServiceName.c_str()), &service_main},
                                    {nullptr, nullptr}};
    if (StartServiceCtrlDispatcherW(table)) return run.failed() ? 1 : 0;

    const DWORD error = GetLastError();
    if (error != ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
        show(failed_on(L"start", system_message(error)), true);
        return 1;
    }
    // Started by hand rather than by the service manager: say how it is meant to run.
    const std::wstring program = platform::executable_path().filename().wstring();
    const std::wstring text = program + L" runs as the Windows service \"" + kServiceName +
                              L"\" and cannot be started directly.\r\nInstall it with \"" + program +
                              L" /install\" (as an administrator), then start it with \"net start " +
                              kServiceName + L"\"; \"" + program + L" /uninstall\" removes it.";
    if (!write_line(STD_ERROR_HANDLE, text) && can_show_message_box())
        MessageBoxW(nullptr, text.c_str(), kDisplayName.c_str(), MB_OK | MB_ICONINFORMATION);
    return 1;
}

HostUsage host_usage() {
    return {"run as the Windows service " + std::string(texts::kServiceName) +
                " (started by the service manager)",
            "register the service (manual start); /uninstall removes it",
            "errors and warnings in the Windows event log (source " + std::string(texts::kServiceName) +
                "); everything on standard error when run from a console."};
}

int run_host(const std::vector<std::string>& args) {
    const CommandLine line = parse_command_line(args);
    if (line.action == Action::install || line.action == Action::uninstall)
        return run_registration(line.action == Action::install, line.silent);
    if (const auto reply =
            reply_to(line, settings::settings_path(platform::executable_path()), host_usage())) {
        std::wstring wide = text::to_wide(reply->text);
        while (!wide.empty() && wide.back() == L'\n')
            wide.pop_back(); // write_line ends the line itself
        write_line(reply->to_stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, wide);
        return reply->exit_code;
    }
    try {
        return serve();
    } catch (...) {
        show(failed_on(L"start", current_failure()), true);
        return 1;
    }
}

} // namespace
} // namespace app

// Windows hands the program its command line in UTF-16 (wmain, linked with -municode), so no argument
// loses characters to a code page.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(text::to_utf8(std::wstring_view(argv[i])));
    return app::run_host(args);
}
