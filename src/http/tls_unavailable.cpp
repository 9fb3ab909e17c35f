// A build without OpenSSL (the Windows build when scripts/fetch-openssl.sh has not run): HTTPS cannot be
// served, and asking for it fails the start with a message that says so.
#include "http/session.h"
#include "http/tls.h"

#include <stdexcept>

namespace http {

struct TlsContext::Impl {
    std::string summary;
};

TlsContext::TlsContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TlsContext::~TlsContext() = default;

std::shared_ptr<TlsContext> TlsContext::load(const TlsFiles&) {
    throw std::runtime_error("This build has no HTTPS support (it was made without OpenSSL): remove "
                             "HttpsPort from the settings file, or install a build with HTTPS");
}

const std::string& TlsContext::summary() const {
    return impl_->summary;
}

bool TlsContext::expired() const {
    return false;
}

bool tls_available() {
    return false;
}

// No context can exist, so no HTTPS listener opens; a connection that came anyway is closed.
void start_tls_session(tcp::socket&& socket, Server::Impl&, std::size_t, TlsContext&) {
    beast::error_code ignored;
    socket.close(ignored);
}

} // namespace http
