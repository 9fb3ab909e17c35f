// The Linux host: runs the service in the foreground until SIGTERM or SIGINT (as systemd and a developer
// start it), or installs and removes its systemd unit.
//
// Switches are taken with "/" or "-" and in any case: install, uninstall, silent. The unit is written to
// /etc/systemd/system, or to the folder named by ZORVEL_UNIT_DIR (for tests and packaging). It is not
// enabled: like the Windows service, it starts only when asked to.
#include "app/host.h"

#include "app/service.h"
#include "app/texts.h"
#include "settings/settings.h"

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <string>
#include <system_error>

namespace app {
namespace {

struct Switches {
    bool install = false;
    bool uninstall = false;
    bool silent = false;
};

bool is_switch(std::string_view arg, std::string_view name) {
    if (arg.size() != name.size() + 1 || (arg[0] != '/' && arg[0] != '-')) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(arg[i + 1])) != name[i]) return false;
    return true;
}

Switches parse_switches(int argc, char** argv) {
    Switches s;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        s.install |= is_switch(arg, "install");
        s.uninstall |= is_switch(arg, "uninstall");
        s.silent |= is_switch(arg, "silent");
    }
    return s;
}

std::filesystem::path unit_file() {
    const char* dir = std::getenv("ZORVEL_UNIT_DIR");
    return std::filesystem::path(dir && *dir ? dir : "/etc/systemd/system") /
           (std::string(texts::kServiceName) + ".service");
}

// systemd splits ExecStart at blanks unless the word is quoted.
std::string exec_start(const std::filesystem::path& program) {
    const std::string path = program.string();
    if (path.find(' ') == std::string::npos) return path;
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

void install_unit() {
    const auto file = unit_file();
    if (std::filesystem::exists(file)) throw std::runtime_error("The specified service already exists.");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[Unit]\n"
        << "Description=" << texts::kDescription << "\n"
        << "After=network-online.target\n\n"
        << "[Service]\n"
        << "Type=simple\n"
        << "ExecStart=" << exec_start(settings::executable_path()) << "\n\n"
        << "[Install]\n"
        << "WantedBy=multi-user.target\n";
    out.close();
    if (!out) {
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        throw std::runtime_error("Cannot write " + file.string() + ": " +
                                 std::generic_category().message(errno));
    }
}

void uninstall_unit() {
    const auto file = unit_file();
    std::error_code ec;
    if (!std::filesystem::remove(file, ec)) {
        if (ec) throw std::runtime_error("Cannot remove " + file.string() + ": " + ec.message());
        throw std::runtime_error("The specified service does not exist as an installed service.");
    }
}

int report(bool ok, bool silent, std::string_view success, std::string_view failure,
           const std::string& message) {
    if (ok) {
        if (!silent) std::cout << success << std::endl;
        return 0;
    }
    std::cerr << "Service \"" << texts::kDisplayName << "\"" << failure << "\"" << message << "\""
              << std::endl;
    return 1;
}

int run_registration(const Switches& s) {
    std::string message;
    try {
        s.install ? install_unit() : uninstall_unit();
    } catch (const std::exception& e) {
        message = e.what();
    }
    return s.install
               ? report(message.empty(), s.silent, texts::kInstalled, texts::kInstallFailed, message)
               : report(message.empty(), s.silent, texts::kUninstalled, texts::kUninstallFailed, message);
}

int serve() {
    // Block the stop signals before any thread exists, so that only sigwait below receives them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ZorvelService service(settings::settings_path(settings::executable_path()));
    try {
        service.ServiceStart();
    } catch (const std::exception& e) {
        std::cerr << texts::kServiceFailedOn << "start: " << e.what() << std::endl;
        return 1;
    }
    int signal = 0;
    sigwait(&stop_signals, &signal);
    service.ServiceStop();
    return 0;
}

} // namespace

int run_host(int argc, ArgChar** argv) {
    const Switches s = parse_switches(argc, argv);
    if (s.install || s.uninstall) return run_registration(s);
    return serve();
}

} // namespace app
