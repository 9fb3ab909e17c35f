// How a listening socket keeps its port to itself, set on the acceptor after open and before bind. Each
// system needs its own option for the same outcome: a port that another socket listens on fails the bind,
// and a port whose earlier connections only wait out TIME_WAIT (a restart) is bound again at once.
//   POSIX    SO_REUSEADDR, which does exactly that.
//   Windows  SO_EXCLUSIVEADDRUSE. There SO_REUSEADDR would let the socket share a port another program
//            listens on, so a taken port would not fail the start and either program could be handed the
//            connections; a port in TIME_WAIT is bound again without help.
#pragma once

#include <boost/asio/ip/tcp.hpp>

namespace platform {

// Throws boost::system::system_error when the option cannot be set, as acceptor.set_option does.
void set_exclusive_bind(boost::asio::ip::tcp::acceptor& acceptor);

} // namespace platform
