// A port for a program a test starts on its own: free on every address when asked, and taken from below
// the range the kernel hands to outgoing connections (32768 and up by default), so that the many client
// sockets other tests running at the same time open cannot be given it before the program binds it.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <random>
#include <stdexcept>

namespace testing_support {

inline unsigned short free_port() {
    static std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> below_ephemeral(20000, 32000);
    boost::asio::io_context ioc;
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<unsigned short>(below_ephemeral(pick));
        boost::asio::ip::tcp::acceptor probe(ioc);
        boost::system::error_code ec;
        probe.open(boost::asio::ip::tcp::v4(), ec);
        if (!ec) probe.bind({boost::asio::ip::address_v4::any(), port}, ec);
        if (!ec) return port;
    }
    throw std::runtime_error("no free port between 20000 and 32000");
}

} // namespace testing_support
