// gzip for large answers; see compression.h.
#include "http/compression.h"
#include "http/negotiation.h"

#include <boost/beast/core/string.hpp>

#include <zlib.h>

#include <limits>
#include <stdexcept>

namespace http {
namespace {

// zlib's level 4: most of what the higher levels save on JSON and CSV (long runs of the same keys), at a
// fraction of their time.
constexpr int kLevel = 4;

} // namespace

bool accepts_gzip(std::string_view accept_encoding) {
    // gzip's quality: named (first), or else that of "*"; and the uncompressed answer's, when named.
    int gzip = -1, any = -1, identity = -1;
    for (const auto& item : header_list(accept_encoding)) {
        if (boost::beast::iequals(item.token, "gzip") || boost::beast::iequals(item.token, "x-gzip")) {
            if (gzip < 0) gzip = item.quality;
        } else if (item.token == "*") {
            any = item.quality;
        } else if (boost::beast::iequals(item.token, "identity")) {
            identity = item.quality;
        }
    }
    if (gzip < 0) gzip = any;
    // Compressed unless refused, or unless the client ranks the uncompressed answer above it.
    return gzip > 0 && gzip >= identity;
}

std::string gzip(std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<uInt>::max()) throw std::length_error("too large to compress");
    z_stream stream{};
    // 15 bits of window, +16: a gzip header and trailer around the deflate data.
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("cannot start compressing");
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // deflateBound leaves room for everything: one call finishes.
    const int rc = deflate(&stream, Z_FINISH);
    const auto written = stream.total_out;
    deflateEnd(&stream);
    if (rc != Z_STREAM_END) throw std::runtime_error("cannot compress the answer");
    out.resize(written);
    return out;
}

Step compression_step() {
    return [](Request& request, Response& response, const Next& next) {
        next();
        if (response.status != 200 || response.declined != Response::Decline::no ||
            response.body().size() < kCompressFrom || !accepts_gzip(request.header("Accept-Encoding")))
            return;
        const std::string content_type = response.content_type();
        response.send_bytes(gzip(response.body()), content_type);
        response.add_header("Content-Encoding", "gzip");
        response.add_header("Vary", "Accept-Encoding");
    };
}

} // namespace http
