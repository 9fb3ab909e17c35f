// How a listening socket claims its port, which the systems' socket options do differently.
#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace platform {

// Before bind: the port is this program's alone, and a port whose old connections only wait out TIME_WAIT
// can be bound again at once (a restart does not wait for them). A port another program listens on fails
// the bind.
void claim_port_alone(boost::asio::ip::tcp::acceptor& acceptor);

} // namespace platform
