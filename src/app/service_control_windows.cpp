// Running the Windows service under the service manager; see host_windows.h.
//
// The service module is created first, on the main thread; the service manager's controls then arrive on
// that thread (the dispatcher's) and are queued to the service thread, which starts and stops the module
// one control at a time.
#include "app/host_windows.h"

#include "app/service.h"
#include "platform/executable_path.h"
#include "settings/settings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>

namespace app::win {
namespace {

// The wait hint reported with every pending state.
constexpr DWORD kWaitHintMs = 5000;

// One run of the service: the status reported to the service manager, and the controls it sent that the
// service thread has not handled yet.
class ServiceRun {
public:
    explicit ServiceRun(Service& module) : module_(module) {}

    // The service thread, from the service manager's start to the service's stop.
    void main() {
        handle_ = RegisterServiceCtrlHandlerExW(service_name().c_str(), &ServiceRun::control, this);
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

} // namespace

int serve() {
    Service module(settings::settings_path(platform::executable_path()), service_log_sink());
    ServiceRun run(module);
    the_run = &run;
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<wchar_t*>(service_name().c_str()), &service_main},
                                    {nullptr, nullptr}};
    if (StartServiceCtrlDispatcherW(table)) return run.failed() ? 1 : 0;

    const DWORD error = GetLastError();
    if (error != ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) {
        show(failed_on(L"start", system_message(error)), true);
        return 1;
    }
    // Started by hand rather than by the service manager: say how it is meant to run.
    const std::wstring program = platform::executable_path().filename().wstring();
    const std::wstring text = program + L" runs as the Windows service \"" + service_name() +
                              L"\" and cannot be started directly.\r\nInstall it with \"" + program +
                              L" /install\" (as an administrator), then start it with \"net start " +
                              service_name() + L"\"; \"" + program + L" /uninstall\" removes it.";
    if (!write_line(STD_ERROR_HANDLE, text) && can_show_message_box())
        MessageBoxW(nullptr, text.c_str(), display_name().c_str(), MB_OK | MB_ICONINFORMATION);
    return 1;
}

} // namespace app::win
