// The exclusive bind, on loopback: a port that another socket listens on is refused, and a port whose
// earlier connection waits out TIME_WAIT is bound again at once (a restart).
#include "platform/exclusive_bind.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>

namespace {

namespace net = boost::asio;
using net::ip::tcp;

// An acceptor prepared as the server prepares its listeners, bound to `port` of 127.0.0.1 (0: any).
tcp::acceptor listening(net::io_context& io, std::uint16_t port, boost::system::error_code& ec) {
    tcp::acceptor acceptor(io);
    acceptor.open(tcp::v4());
    platform::set_exclusive_bind(acceptor);
    acceptor.bind({net::ip::make_address_v4("127.0.0.1"), port}, ec);
    if (!ec) acceptor.listen();
    return acceptor;
}

TEST(ExclusiveBind, PortWithAListenerIsRefused) {
    net::io_context io;
    boost::system::error_code ec;
    auto first = listening(io, 0, ec);
    ASSERT_FALSE(ec) << ec.message();
    auto second = listening(io, first.local_endpoint().port(), ec);
    EXPECT_EQ(ec, net::error::address_in_use) << ec.message();
}

TEST(ExclusiveBind, PortInTimeWaitIsBoundAgain) {
    net::io_context io;
    boost::system::error_code ec;
    std::uint16_t port = 0;
    {
        auto acceptor = listening(io, 0, ec);
        ASSERT_FALSE(ec) << ec.message();
        port = acceptor.local_endpoint().port();
        tcp::socket client(io);
        client.connect(acceptor.local_endpoint());
        tcp::socket served = acceptor.accept();
        // The server's side closes first, so its end of the connection is the one left in TIME_WAIT.
        served.close();
        char byte;
        client.read_some(net::buffer(&byte, 1), ec);
        EXPECT_EQ(ec, net::error::eof);
    }
    auto again = listening(io, port, ec);
    EXPECT_FALSE(ec) << ec.message();
}

} // namespace
