// gzip for large answers, for the clients that ask for it (Accept-Encoding): a 2 MB list crosses a branch
// office's link as a tenth of that. A client that does not ask gets the answer's bytes as they are.
#pragma once

#include "http/steps.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace http {

// Answers smaller than this go as they are: compressing them saves too little to pay for itself.
inline constexpr std::size_t kCompressFrom = 4096;

// Whether an Accept-Encoding header accepts gzip (or x-gzip, or "*"), with a quality above zero and not
// below the one it gives identity, when it names identity.
bool accepts_gzip(std::string_view accept_encoding);

// The gzip member (RFC 1952) holding `bytes`.
std::string gzip(std::string_view bytes);

// Compresses a 200 answer of at least kCompressFrom bytes for a request that accepts gzip: the body
// becomes its gzip form, with Content-Encoding: gzip and Vary: Accept-Encoding.
Step compression_step();

} // namespace http
