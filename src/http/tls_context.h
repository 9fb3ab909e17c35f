// What a TlsContext holds, for the HTTPS sessions (server internals; needs OpenSSL's headers).
#pragma once

#include "http/tls.h"

#include <boost/asio/ssl/context.hpp>

#include <string>

namespace http {

struct TlsContext::Impl {
    boost::asio::ssl::context context{boost::asio::ssl::context::tls_server};
    std::string summary;
    bool expired = false;
};

} // namespace http
