// The exclusive bind on POSIX systems: SO_REUSEADDR; see exclusive_bind.h.
#include "platform/exclusive_bind.h"

namespace platform {

void set_exclusive_bind(boost::asio::ip::tcp::acceptor& acceptor) {
    acceptor.set_option(boost::asio::socket_base::reuse_address(true));
}

} // namespace platform
