// The rules of the ODBC backend that need no driver: the Server setting's forms, the connection string,
// the message built from diagnostic records and the type kind of a column. See odbc_connection.h.
#include "db/odbc_connection.h"
#include "text/ascii.h"
#include "text/trim.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace db::odbc {
namespace {

// The ODBC SQL types by number, as every driver manager defines them; the SQL Server specific ones come
// from Microsoft's driver headers, which unixODBC does not ship.
enum SqlType : int {
    kChar = 1,
    kNumeric = 2,
    kDecimal = 3,
    kInteger = 4,
    kSmallInt = 5,
    kFloat = 6,
    kRealType = 7,
    kDouble = 8,
    kDateV2 = 9,
    kTimeV2 = 10,
    kTimestampV2 = 11,
    kVarChar = 12,
    kTypeDate = 91,
    kTypeTime = 92,
    kTypeTimestamp = 93,
    kLongVarChar = -1,
    kBinary = -2,
    kVarBinary = -3,
    kLongVarBinary = -4,
    kBigInt = -5,
    kTinyInt = -6,
    kBit = -7,
    kWChar = -8,
    kWVarChar = -9,
    kWLongVarChar = -10,
    kGuid = -11,
    kSsVariant = -150,
    kSsXml = -152,
    kSsTime2 = -154,
    kSsTimestampOffset = -155,
};

// The largest varbinary(n); a bigger column size (or none) is varbinary(max).
constexpr std::uint64_t max_fixed_binary = 8000;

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

#ifdef _WIN32
const std::string_view kDriver = "";
#else
const std::string_view kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so";
#endif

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
    return s;
}

TypeKind kind_from_sql_type(int sql_type, std::uint64_t column_size, std::string_view type_name) {
    switch (sql_type) {
    case kChar:
    case kWChar:
        return TypeKind::Char;
    case kVarChar:
    case kWVarChar:
    case kLongVarChar:
    case kWLongVarChar:
        return TypeKind::Text;
    case kGuid:
        return TypeKind::Guid;
    case kBit:
        return TypeKind::Bit;
    case kTinyInt:
    case kSmallInt:
    case kInteger:
    case kBigInt:
        return TypeKind::Integer;
    case kNumeric:
    case kDecimal:
    case kFloat:
    case kDouble:
        return TypeKind::Decimal;
    case kRealType:
        return TypeKind::Real;
    case kDateV2:
    case kTypeDate:
        return TypeKind::Date;
    case kTimeV2:
    case kTypeTime:
    case kSsTime2:
        return TypeKind::Time;
    case kTimestampV2:
    case kTypeTimestamp:
        return TypeKind::DateTime;
    case kLongVarBinary:
        // Drivers report image and varbinary(max) alike; both are large objects. A rowversion never is.
        return boost::beast::iequals(type_name, "timestamp") || boost::beast::iequals(type_name, "rowversion")
                   ? TypeKind::Binary
                   : TypeKind::Image;
    case kVarBinary:
        return column_size == 0 || column_size > max_fixed_binary ? TypeKind::Image : TypeKind::Binary;
    case kBinary:
        return TypeKind::Binary;
    case kSsXml:
    case kSsVariant:
    case kSsTimestampOffset:
    default:
        return TypeKind::Unknown;
    }
}

} // namespace db::odbc
