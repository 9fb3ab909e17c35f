// The tests' blocking HTTP client; see http_client.h.
#include "support/http_client.h"

#include "support/read_answer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <poll.h>

namespace testing_http {

// The socket is built on `ioc`, so `ioc` is declared before it and destroyed after it. `buffer`
// lives as long as the connection: what a read takes off the socket beyond one answer stays there
// for the next.
struct Client::Connection {
    boost::asio::io_context ioc;
    boost::asio::ip::tcp::socket socket{ioc};
    boost::beast::flat_buffer buffer;
};

Client::Client(unsigned short port, const std::string& address)
    : connection_(std::make_unique<Connection>()) {
    connection_->socket.connect({boost::asio::ip::make_address(address), port});
}

Client::Client(unsigned short port, const std::string& address, const std::string& from)
    : connection_(std::make_unique<Connection>()) {
    auto& socket = connection_->socket;
    socket.open(boost::asio::ip::tcp::v4());
    // Binding ahead of connect() fixes the source address; port 0 leaves the source port to the
    // system.
    socket.bind({boost::asio::ip::make_address(from), 0});
    socket.connect({boost::asio::ip::make_address(address), port});
}

Client::Client(unsigned short port, int receive_buffer) : connection_(std::make_unique<Connection>()) {
    auto& socket = connection_->socket;
    socket.open(boost::asio::ip::tcp::v4());
    // Set before connecting, because TCP settles the window scale during its handshake.
    socket.set_option(boost::asio::socket_base::receive_buffer_size(receive_buffer));
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
}

// Defaulted here, where Connection is a complete type, as the unique_ptr needs to delete it.
Client::~Client() = default;
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;

void Client::write(std::string_view bytes) {
    boost::asio::write(connection_->socket, boost::asio::buffer(bytes));
}

Answer Client::read(bool head) {
    return read_answer(connection_->socket, connection_->buffer, head);
}

bool Client::readable_within(int wait_ms) {
    if (connection_->buffer.size() > 0) return true;
    pollfd fd{connection_->socket.native_handle(), POLLIN, 0};
    return ::poll(&fd, 1, wait_ms) > 0;
}

bool Client::closed_by_peer(int wait_ms) {
    // Bytes not yet parsed mean the reader has not reached the end of the stream.
    if (connection_->buffer.size() > 0) return false;
    pollfd fd{connection_->socket.native_handle(), POLLIN, 0};
    if (::poll(&fd, 1, wait_ms) <= 0) return false;
    char byte;
    boost::system::error_code ec;
    // Data and a close both make the socket readable; reading one byte tells them apart. A byte
    // that does arrive gives no error, hence false, and is not kept for read().
    connection_->socket.read_some(boost::asio::buffer(&byte, 1), ec);
    return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
}

} // namespace testing_http
