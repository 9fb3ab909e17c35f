// Listening sockets on POSIX systems; see listening_socket.h. SO_REUSEADDR allows the rebind over
// TIME_WAIT and still refuses a port another socket listens on.
#include "platform/listening_socket.h"

namespace platform {

void claim_port_alone(boost::asio::ip::tcp::acceptor& acceptor) {
    acceptor.set_option(boost::asio::socket_base::reuse_address(true));
}

} // namespace platform
