// The target rules of the ODBC backend: the Server setting's forms, the connection string and the choice
// of the driver; see odbc_target.h.
#include "db/odbc_target.h"
#include "db/connection.h"
#include "text/ascii.h"
#include "text/trim.h"

#include <boost/beast/core/string.hpp>

#include <charconv>

namespace db::odbc {
namespace {

std::string_view trim(std::string_view s) {
    return text::trim(s, text::kSettingBlanks);
}

bool names_this_machine(std::string_view host) {
    return host.empty() || host == "." || boost::beast::iequals(host, "(local)");
}

std::string checked_port(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value == 0 ||
        value > 65535)
        throw Error("invalid port \"" + std::string(text) + "\" in the Server setting");
    return std::to_string(value);
}

} // namespace

// Set by the build for each system (ZORVEL_ODBC_DRIVER in CMakeLists.txt).
const std::string_view kDriver = ZORVEL_ODBC_DRIVER;

std::string choose_driver(const std::vector<std::string>& installed) {
    for (const auto preferred : kWindowsDrivers)
        for (const auto& name : installed)
            if (boost::beast::iequals(name, preferred)) return name;
    return {};
}

bool is_freetds(std::string_view driver) {
    const std::string name = text::ascii_lower(driver);
    return name.find("freetds") != std::string::npos || name.find("tdsodbc") != std::string::npos;
}

Target target_from(const Params& params) {
    Target target;
    target.server = params.server;
    target.default_port = params.default_port;
    target.database = params.database;
    target.user = params.user;
    target.password = params.password;
    target.read_only_intent = params.intent == Intent::read_only;
    target.multi_subnet_failover = params.multi_subnet_failover;
    return target;
}

ServerAddress resolve_server(std::string_view server, std::string_view default_port) {
    server = trim(server);
    if (server.size() >= 4 && boost::beast::iequals(server.substr(0, 4), "tcp:"))
        server = trim(server.substr(4));

    ServerAddress address;
    if (const auto comma = server.rfind(','); comma != std::string_view::npos) {
        address.port = checked_port(trim(server.substr(comma + 1)));
        server = trim(server.substr(0, comma));
    }
    std::string_view host = server;
    if (const auto slash = server.find('\\'); slash != std::string_view::npos) {
        host = trim(server.substr(0, slash));
        // With an explicit port there is nothing left to look up: the instance's name does not matter.
        if (address.port.empty()) address.instance = std::string(trim(server.substr(slash + 1)));
    }
    address.host = names_this_machine(host) ? "127.0.0.1" : std::string(host);
    if (address.port.empty() && address.instance.empty()) address.port = checked_port(trim(default_port));
    return address;
}

std::string attribute_value(std::string_view value) {
    std::string out;
    if (value.find('}') == std::string_view::npos) {
        out.reserve(value.size() + 2);
        out += '{';
        out += value;
        out += '}';
        return out;
    }
    const bool bare_is_verbatim = value.find(';') == std::string_view::npos && !value.starts_with('{') &&
                                  trim(value).size() == value.size();
    if (!bare_is_verbatim)
        throw Error("cannot be passed to the ODBC driver: it holds \"}\" together with \";\", a leading "
                    "\"{\" or blanks at its ends");
    out = value;
    return out;
}

std::string connection_string(const Target& target) {
    const ServerAddress address = resolve_server(target.server, target.default_port);
    std::string host = address.host;
    if (!address.instance.empty()) host += "\\" + address.instance;

    const auto attribute = [](std::string_view name, std::string_view setting, std::string_view value) {
        try {
            std::string text(1, ';');
            text += name;
            text += '=';
            text += attribute_value(value);
            return text;
        } catch (const Error& e) {
            throw Error("the setting " + std::string(setting) + " " + e.what());
        }
    };
    const bool freetds = is_freetds(target.driver);
    // Microsoft's drivers have no PORT attribute: the port goes with the host.
    if (!freetds && !address.port.empty()) host += "," + address.port;
    std::string s = "DRIVER=" + attribute_value(target.driver);
    s += attribute("SERVER", "Server", host);
    if (freetds && !address.port.empty()) s += ";PORT=" + address.port;
    if (!target.database.empty()) s += attribute("DATABASE", "DataBase", target.database);
    s += attribute("UID", "UserSQL", target.user);
    s += attribute("PWD", "PasswordSQL", target.password);
    s += ";APP={WinZorvelAPI}";
    // UTF-8 only concerns narrow text; this backend reads and binds text as UTF-16.
    if (freetds) s += ";TDS_Version=7.4;ClientCharset=UTF-8";
    // Driver 18 insists on an encrypted, certificate-checked session by default, which ERP servers with the
    // usual self-made certificate refuse; ask for what the older drivers do: encryption when the server
    // requires it.
    if (boost::beast::iequals(target.driver, kWindowsDrivers[0])) s += ";Encrypt=Optional";
    if (target.read_only_intent) s += ";ApplicationIntent=ReadOnly";
    if (target.multi_subnet_failover && !freetds) s += ";MultiSubnetFailover=Yes";
    return s;
}

} // namespace db::odbc
