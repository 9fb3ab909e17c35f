// Reading one HTTP answer from a stream with Beast, for the tests' clients (plain and TLS).
#pragma once

#include "support/http_client.h"

#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

namespace testing_http {

// Reads one answer from any stream (plain or TLS); `head` for the answer to a HEAD, which has no body.
template <typename Stream> Answer read_answer(Stream& stream, boost::beast::flat_buffer& buffer, bool head) {
    boost::beast::http::response_parser<boost::beast::http::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    parser.skip(head);
    boost::beast::http::read(stream, buffer, parser);
    auto& message = parser.get();
    Answer answer;
    answer.status = static_cast<int>(message.result_int());
    answer.body = std::move(message.body());
    for (const auto& field : message)
        answer.headers.insert(field.name_string(), field.value());
    return answer;
}

} // namespace testing_http
