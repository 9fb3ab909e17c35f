// The Windows host and the program's entry: registers and removes the service with the service manager
// (registration_windows.cpp), and runs it when the service manager starts the program
// (service_control_windows.cpp). The switches are app/command_line.h's. What its files share is declared
// in host_windows.h.
#include "app/host_windows.h"

#include "app/command_line.h"
#include "app/texts.h"
#include "platform/executable_path.h"
#include "settings/settings.h"
#include "text/wide_windows.h"

#include <exception>
#include <string>
#include <system_error>
#include <vector>

namespace app::win {

// Turns the program's UTF-16 arguments into UTF-8, then registers or removes the service, prints a
// reply or serves, and hands back the exit code of whichever ran. Failures travel as exceptions:
// Win32Error holds only the code, and current_failure makes text of the one in flight, inside the
// catch block that reports it. Text for the user goes through write_line, to which show adds a
// message box when a desktop can display it. The service's two names are converted once and kept,
// so references to them stay valid.
const std::wstring& service_name() {
    static const std::wstring name = text::widen(texts::kServiceName);
    return name;
}

const std::wstring& display_name() {
    static const std::wstring name = text::widen(texts::kDisplayName);
    return name;
}

std::wstring failed_on(std::wstring_view control, std::wstring_view message) {
    return text::widen(texts::kServiceFailedOn) + std::wstring(control) + L": " + std::wstring(message);
}

[[noreturn]] void fail(DWORD code) {
    throw Win32Error{code};
}
// Call it straight after the function that failed: another system call in between may replace the
// thread's last error.
[[noreturn]] void fail_last() {
    fail(GetLastError());
}

std::wstring system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in `buffer`, hence
    // the cast, and LocalFree has to release it. IGNORE_INSERTS leaves placeholders such as %1 as
    // they are, since no arguments are passed for them.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message(buffer ? buffer : L"", length);
    if (buffer) LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' '))
        message.pop_back();
    // A code without a system text still gives a message: if 50000 has none, the result is "Error
    // 50000".
    return message.empty() ? L"Error " + std::to_wstring(code) : message;
}

std::wstring current_failure() {
    try {
        // Rethrowing lets the handlers below sort the exception by type, the derived
        // std::system_error before std::exception. With no exception in flight this would end the
        // program.
        throw;
    } catch (const Win32Error& e) {
        return system_message(e.code);
    } catch (const std::system_error& e) {
        // In the system category the value is a Windows error code, so it gets the same text as a
        // Win32Error.
        if (e.code().category() == std::system_category())
            return system_message(static_cast<DWORD>(e.code().value()));
        return text::widen(e.what());
    } catch (const std::exception& e) {
        return text::widen(e.what());
    } catch (...) {
        return L"unknown failure";
    }
}

namespace {

// A standard handle that leads somewhere: a console, a file or a pipe.
HANDLE attached(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
    return GetFileType(handle) == FILE_TYPE_UNKNOWN ? nullptr : handle;
}

} // namespace

bool write_line(DWORD which, const std::wstring& text) {
    const HANDLE handle = attached(which);
    if (!handle) return false;
    const std::wstring line = text + L"\r\n";
    DWORD mode = 0;
    DWORD written = 0;
    // GetConsoleMode succeeds only on a console, which tells it from a file or a pipe, where
    // WriteConsoleW would fail.
    if (GetConsoleMode(handle, &mode))
        return WriteConsoleW(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    const std::string bytes = text::to_utf8(line);
    return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool can_show_message_box() {
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    // A window station whose flags cannot be read counts as visible.
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void show(const std::wstring& text, bool failure) {
    write_line(failure ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, text);
    if (can_show_message_box())
        MessageBoxW(nullptr, text.c_str(), display_name().c_str(),
                    MB_OK | MB_SETFOREGROUND | (failure ? MB_ICONERROR : MB_ICONINFORMATION));
}

namespace {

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
    // Registration has been settled above. A reply ends the program here; without one it goes on
    // to serve().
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
} // namespace app::win

// Windows hands the program its command line in UTF-16 (wmain, linked with -municode), so no argument
// loses characters to a code page.
int wmain(int argc, wchar_t** argv) {
    // Starts at 1, since argv[0] is the program's name and not a switch.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(text::to_utf8(std::wstring_view(argv[i])));
    return app::win::run_host(args);
}
