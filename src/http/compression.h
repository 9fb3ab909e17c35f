// Compressed answers for the clients that ask for them (Accept-Encoding): zstd for those that accept it
// (browsers, curl, most HTTP libraries), gzip for those that accept only that (Excel, Power BI). A 2 MB list
// crosses a branch office's link as a tenth of that with zstd, a sixth with gzip. A client that does not
// ask gets the answer's bytes as they are.
#pragma once

#include "http/steps.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace http {

// Answers smaller than this go as they are: compressing them saves too little to pay for itself.
inline constexpr std::size_t kCompressFrom = 4096;

enum class Coding { identity, gzip, zstd };

// The coding an Accept-Encoding header asks for: of zstd, gzip (or x-gzip) and identity, the one with the
// highest quality above zero; a coding's quality is the one it is named with first, or else that of "*".
// On a tie the smaller answer wins (zstd, then gzip, then identity). Identity not named ranks below every
// accepted coding; nothing accepted, or no header, is identity.
Coding choose_coding(std::string_view accept_encoding);

// The gzip member (RFC 1952) holding `bytes`.
std::string gzip(std::string_view bytes);

// The zstd frame (RFC 8878) holding `bytes`, with its content size and checksum.
std::string zstd(std::string_view bytes);

// Compresses a 200 answer of at least kCompressFrom bytes in the coding the request asks for, with
// Content-Encoding naming it. Such an answer to a request that has an Accept-Encoding header carries
// Vary: Accept-Encoding, compressed or not, since another header would have been answered otherwise.
Step compression_step();

} // namespace http
