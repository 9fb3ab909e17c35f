// Registering the Windows service and removing it (/install, /uninstall); see host_windows.h.
//
// Registration creates the service "ZorvelService" (own process, manual start, normal error control, no
// account: local system) for this executable's full path, then writes the description to the values Name
// and Description of its registry key. Outcomes are shown in a message box and, when the program has a
// console or redirected output, written there too, so that an administrator at a prompt and a script both
// see them; /silent hides success only. Exit code 0 on success, 1 on failure.
#include "app/host_windows.h"

#include "app/texts.h"
#include "platform/executable_path.h"
#include "text/wide_windows.h"

#include <memory>
#include <string>
#include <type_traits>

namespace app::win {
namespace {

struct ServiceHandleCloser {
    void operator()(SC_HANDLE handle) const { CloseServiceHandle(handle); }
};
using ServiceHandle = std::unique_ptr<std::remove_pointer_t<SC_HANDLE>, ServiceHandleCloser>;

struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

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
    const std::wstring path = L"SYSTEM\\CurrentControlSet\\Services\\" + service_name();
    HKEY raw = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_WRITE, &raw) != ERROR_SUCCESS)
        return;
    const Key key(raw);
    const std::wstring description = text::widen(texts::kDescription);
    write_string(key.get(), L"Name", description);
    write_string(key.get(), L"Description", description);
}

void install() {
    const ServiceHandle manager = open_manager();
    const std::wstring command = service_command();
    const ServiceHandle service(CreateServiceW(manager.get(), service_name().c_str(), display_name().c_str(),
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
    const ServiceHandle service(OpenServiceW(manager.get(), service_name().c_str(), DELETE));
    if (!service) fail_last();
    if (!DeleteService(service.get())) fail_last();
}

} // namespace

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
        if (!silent) show(text::widen(install_service ? texts::kInstalled : texts::kUninstalled), false);
        return 0;
    }
    const auto& failed = install_service ? texts::kInstallFailed : texts::kUninstallFailed;
    show(L"Service \"" + display_name() + L"\"" + text::widen(failed) + L"\"" + message + L"\"", true);
    return 1;
}

} // namespace app::win
