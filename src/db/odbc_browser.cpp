// The SQL Server Browser's answer for a named instance; see odbc_browser.h.
#include "db/odbc_browser.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/string.hpp>

#include <array>
#include <charconv>
#include <functional>
#include <string>
#include <vector>

namespace db::odbc {
namespace {

namespace asio = boost::asio;
using asio::ip::udp;

constexpr char kInstanceRequest = 0x04;
constexpr char kAnswer = 0x05;
// How long a request is given before it is sent again (a datagram may be lost).
constexpr auto kResendAfter = std::chrono::seconds(1);

// The next "value;" of an answer's text, moving `rest` past it; nothing at the end of the text.
std::optional<std::string_view> next_field(std::string_view& rest) {
    const auto end = rest.find(';');
    if (end == std::string_view::npos) return std::nullopt;
    const auto field = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return field;
}

std::optional<unsigned short> port_number(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value == 0 ||
        value > 65535)
        return std::nullopt;
    return static_cast<unsigned short>(value);
}

} // namespace

std::string make_browser_request(std::string_view instance) {
    std::string request(1, kInstanceRequest);
    request += instance;
    request += '\0';
    return request;
}

std::optional<unsigned short> port_in_browser_answer(std::string_view datagram, std::string_view instance) {
    if (datagram.size() < 3 || datagram[0] != kAnswer) return std::nullopt;
    const std::size_t size =
        static_cast<unsigned char>(datagram[1]) | (std::size_t{static_cast<unsigned char>(datagram[2])} << 8);
    if (size > datagram.size() - 3) return std::nullopt;
    std::string_view rest = datagram.substr(3, size);
    // One instance after the other: the pairs up to an empty key.
    bool ours = false;
    std::optional<unsigned short> port;
    while (auto key = next_field(rest)) {
        if (key->empty()) {
            if (ours && port) return port;
            ours = false;
            port.reset();
            continue;
        }
        const auto value = next_field(rest);
        if (!value) break;
        if (boost::beast::iequals(*key, "InstanceName"))
            ours = boost::beast::iequals(*value, instance);
        else if (boost::beast::iequals(*key, "tcp"))
            port = port_number(*value);
    }
    if (ours && port) return port;
    return std::nullopt;
}

BrowserAnswer ask_browser(std::string_view host, std::string_view instance, std::chrono::milliseconds wait) {
    asio::io_context io;
    udp::resolver resolver(io);
    boost::system::error_code error;
    const auto found = resolver.resolve(std::string(host), std::to_string(kBrowserPort), error);
    if (error || found.empty()) return {Browsed::unresolved};

    // One socket per address family; the answer may come from another address of a clustered host, so
    // whatever answers names the instance is taken.
    std::vector<udp::endpoint> targets;
    udp::socket v4(io), v6(io);
    for (const auto& entry : found) {
        auto& socket = entry.endpoint().address().is_v4() ? v4 : v6;
        if (!socket.is_open()) socket.open(entry.endpoint().protocol(), error);
        if (socket.is_open()) targets.push_back(entry.endpoint());
    }
    if (targets.empty()) return {Browsed::unresolved};

    BrowserAnswer answer;
    const std::string request = make_browser_request(instance);
    struct Listening {
        udp::socket& socket;
        std::array<char, 2048> buffer{};
        udp::endpoint sender;
    };
    std::vector<Listening> listening;
    listening.reserve(2);
    for (auto* socket : {&v4, &v6})
        if (socket->is_open()) listening.push_back({*socket, {}, {}});
    std::function<void(Listening&)> receive = [&](Listening& l) {
        l.socket.async_receive_from(
            asio::buffer(l.buffer), l.sender,
            [&](const boost::system::error_code& failed, std::size_t length) {
                // Windows reports an ICMP "port unreachable" for an earlier datagram as a failed receive;
                // an answer to a later one may still come.
                if (failed == asio::error::connection_reset || failed == asio::error::connection_refused)
                    return receive(l);
                if (failed) return;
                const auto port = port_in_browser_answer(std::string_view(l.buffer.data(), length), instance);
                if (!port) return receive(l);
                answer = {Browsed::answered, *port};
                io.stop();
            });
    };
    for (auto& l : listening)
        receive(l);

    asio::steady_timer resend(io);
    std::function<void()> send = [&] {
        for (const auto& target : targets) {
            boost::system::error_code
                ignored; // an address that cannot be reached is one that does not answer
            (target.address().is_v4() ? v4 : v6).send_to(asio::buffer(request), target, 0, ignored);
        }
        resend.expires_after(kResendAfter);
        resend.async_wait([&](const boost::system::error_code& stopped) {
            if (!stopped) send();
        });
    };
    send();
    io.run_for(wait);
    // The receives still pending end here, while their buffers live (on Windows the system writes into a
    // pending receive's buffer by itself): the sockets close and the cancelled operations run out.
    resend.cancel();
    v4.close(error);
    v6.close(error);
    io.restart();
    io.run();
    return answer;
}

} // namespace db::odbc
