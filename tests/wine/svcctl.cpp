// A small service-manager client for the Wine tests: Wine's own "sc" cannot show a service's
// configuration nor send pause, continue or interrogate, which the service must accept.
//
//   svcctl config NAME        prints the registration: type, start, error control, command, account
//   svcctl status NAME        prints the state, the controls accepted and the exit codes
//   svcctl pause|continue NAME  sends the control and waits (at most 5 s) for PAUSED or RUNNING
//   svcctl interrogate NAME   sends INTERROGATE
// Prints key=value lines; exits 0 when the call succeeded, 1 with the system's error code otherwise.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

int failed(const char* what) {
    std::printf("error=%s %lu\n", what, GetLastError());
    return 1;
}

const char* state_name(DWORD state) {
    switch (state) {
    case SERVICE_STOPPED:
        return "STOPPED";
    case SERVICE_START_PENDING:
        return "START_PENDING";
    case SERVICE_STOP_PENDING:
        return "STOP_PENDING";
    case SERVICE_RUNNING:
        return "RUNNING";
    case SERVICE_CONTINUE_PENDING:
        return "CONTINUE_PENDING";
    case SERVICE_PAUSE_PENDING:
        return "PAUSE_PENDING";
    case SERVICE_PAUSED:
        return "PAUSED";
    default:
        return "UNKNOWN";
    }
}

void print_status(const SERVICE_STATUS& s) {
    std::string accepts;
    if (s.dwControlsAccepted & SERVICE_ACCEPT_STOP) accepts += "stop,";
    if (s.dwControlsAccepted & SERVICE_ACCEPT_PAUSE_CONTINUE) accepts += "pause_continue,";
    if (s.dwControlsAccepted & SERVICE_ACCEPT_SHUTDOWN) accepts += "shutdown,";
    if (!accepts.empty()) accepts.pop_back();
    std::printf("state=%s\naccepts=%s\nexit=%lu\nspecific=%lu\n", state_name(s.dwCurrentState),
                accepts.c_str(), s.dwWin32ExitCode, s.dwServiceSpecificExitCode);
}

std::string utf8(const wchar_t* text) {
    if (!text) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::printf("usage: svcctl config|status|pause|continue|interrogate NAME\n");
        return 2;
    }
    const std::wstring command = argv[1];
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager) return failed("OpenSCManagerW");
    SC_HANDLE service = OpenServiceW(manager, argv[2],
                                     SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_PAUSE_CONTINUE |
                                         SERVICE_INTERROGATE);
    if (!service) return failed("OpenServiceW");

    if (command == L"config") {
        DWORD needed = 0;
        QueryServiceConfigW(service, nullptr, 0, &needed);
        std::vector<unsigned char> buffer(needed);
        auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
        if (!QueryServiceConfigW(service, config, needed, &needed)) return failed("QueryServiceConfigW");
        std::printf("type=%lu\nstart=%lu\nerror_control=%lu\ncommand=%s\naccount=%s\ndisplay_name=%s\n",
                    config->dwServiceType, config->dwStartType, config->dwErrorControl,
                    utf8(config->lpBinaryPathName).c_str(), utf8(config->lpServiceStartName).c_str(),
                    utf8(config->lpDisplayName).c_str());
        return 0;
    }
    SERVICE_STATUS status{};
    if (command == L"status") {
        if (!QueryServiceStatus(service, &status)) return failed("QueryServiceStatus");
        print_status(status);
        return 0;
    }
    DWORD control = 0;
    DWORD target = 0; // the state the control should lead to; the service reports it on its own thread
    if (command == L"pause")
        control = SERVICE_CONTROL_PAUSE, target = SERVICE_PAUSED;
    else if (command == L"continue")
        control = SERVICE_CONTROL_CONTINUE, target = SERVICE_RUNNING;
    else if (command == L"interrogate")
        control = SERVICE_CONTROL_INTERROGATE;
    else
        return 2;
    if (!ControlService(service, control, &status)) return failed("ControlService");
    for (int i = 0; i < 50 && target && status.dwCurrentState != target; ++i) {
        Sleep(100);
        if (!QueryServiceStatus(service, &status)) return failed("QueryServiceStatus");
    }
    print_status(status);
    return 0;
}
