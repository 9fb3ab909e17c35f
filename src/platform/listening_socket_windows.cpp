// Listening sockets on Windows; see listening_socket.h. There SO_REUSEADDR lets a socket share a port that
// another program is listening on, so a taken port would not fail the start and either program could be
// handed the connections. Exclusive use instead; Windows rebinds a port whose old connections are only
// waiting out TIME_WAIT without help.
#include "platform/listening_socket.h"

namespace platform {

void claim_port_alone(boost::asio::ip::tcp::acceptor& acceptor) {
    acceptor.set_option(
        boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true));
}

} // namespace platform
