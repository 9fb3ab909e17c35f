// The SQL Server Browser's answer for a named instance: the SQL Server Resolution Protocol's request for one
// instance (CLNT_UCAST_INST) sent to UDP port 1434 of the instance's host, and the TCP port read from its
// answer (SVR_RESP).
//
// The drivers ask the Browser themselves when they log in to "host\INSTANCE". The backend asks first, for
// the one failure drivers report badly: an instance the Browser does not answer for (no instance of that
// name, the Browser service stopped, UDP 1434 blocked). A Browser keeps silent then, and FreeTDS 1.3 asks
// sixteen times, a second apart, whatever the login time-out, and then reports only that the server is
// unavailable; asked here, the same failure takes the login time-out and says which instance it was.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace db::odbc {

inline constexpr unsigned short kBrowserPort = 1434;

enum class Browsed {
    answered,   // the Browser gave the instance's TCP port
    silent,     // no answer naming the instance with a TCP port came in time
    unresolved, // the host's name gives no address: left to the driver, which says so
};

struct BrowserAnswer {
    Browsed outcome = Browsed::silent;
    unsigned short port = 0; // when answered
};

// Asks the Browser at every address of `host` for `instance` (its name in any case), again every second,
// until one answers with the instance's TCP port or `wait` has passed.
BrowserAnswer ask_browser(std::string_view host, std::string_view instance, std::chrono::milliseconds wait);

// The request for `instance`: 0x04, the name, a NUL.
std::string make_browser_request(std::string_view instance);

// The TCP port of `instance` in a Browser's answer: 0x05, the length of the rest (two bytes, little end
// first), then "Key;value;" pairs (ServerName, InstanceName, IsClustered, Version, tcp, np, ...) for each
// instance it describes, an empty key ending one. Nothing when the datagram is not such an answer, names
// other instances only, or gives the instance no TCP port from 1 to 65535.
std::optional<unsigned short> port_in_browser_answer(std::string_view datagram, std::string_view instance);

} // namespace db::odbc
