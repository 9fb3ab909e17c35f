// The exclusive bind on Windows: SO_EXCLUSIVEADDRUSE; see exclusive_bind.h.
#include "platform/exclusive_bind.h"

namespace platform {

void set_exclusive_bind(boost::asio::ip::tcp::acceptor& acceptor) {
    acceptor.set_option(boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true));
}

} // namespace platform
