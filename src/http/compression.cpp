// Compressed answers; see compression.h.
#include "http/compression.h"
#include "http/negotiation.h"

#include <boost/beast/core/string.hpp>

#include <libdeflate.h>
#include <zstd.h>

#include <memory>
#include <stdexcept>

namespace http {
namespace {

// Levels measured on the 500 persons' 2.2 MB of JSON, per answer on one core:
//   zstd 1: 9.2x in 2.6 ms, 2: 9.6x in 2.8 ms, 3: 10.3x in 3.2 ms;
//   libdeflate 1: 5.6x in 5.9 ms, 2: 6.2x in 8.2 ms, 3: 6.6x in 9.2 ms; zlib 4 (before): 6.4x in 17.7 ms.
// On two cores shared with the load generator the whole answer then goes at 0.67x (zstd 2) and 0.53x
// (libdeflate 1) of the plain answer's rate, against 0.64x (zstd 3) and 0.47x (libdeflate 3).
constexpr int kZstdLevel = 2;
constexpr int kGzipLevel = 1;

struct FreeCompressor {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

constexpr std::string_view kZstd = "zstd";
constexpr std::string_view kGzip = "gzip";

} // namespace

Coding choose_coding(std::string_view accept_encoding) {
    // Qualities in thousandths, -1 when not named.
    int zstd = -1, gzip = -1, any = -1, identity = -1;
    for (const auto& item : header_list(accept_encoding)) {
        if (boost::beast::iequals(item.token, "zstd")) {
            if (zstd < 0) zstd = item.quality;
        } else if (boost::beast::iequals(item.token, "gzip") || boost::beast::iequals(item.token, "x-gzip")) {
            if (gzip < 0) gzip = item.quality;
        } else if (item.token == "*") {
            any = item.quality;
        } else if (boost::beast::iequals(item.token, "identity")) {
            identity = item.quality;
        }
    }
    if (zstd < 0) zstd = any;
    if (gzip < 0) gzip = any;
    // Compressed unless refused, or unless the client ranks the uncompressed answer above it.
    if (zstd > 0 && zstd >= gzip && zstd >= identity) return Coding::zstd;
    if (gzip > 0 && gzip >= identity) return Coding::gzip;
    return Coding::identity;
}

std::string gzip(std::string_view bytes) {
    const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
        libdeflate_alloc_compressor(kGzipLevel));
    if (!compressor) throw std::bad_alloc();
    std::string out(libdeflate_gzip_compress_bound(compressor.get(), bytes.size()), '\0');
    // The bound leaves room for everything: 0 is a failure.
    const std::size_t written =
        libdeflate_gzip_compress(compressor.get(), bytes.data(), bytes.size(), out.data(), out.size());
    if (written == 0) throw std::runtime_error("cannot compress the answer");
    out.resize(written);
    return out;
}

std::string zstd(std::string_view bytes) {
    const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), &ZSTD_freeCCtx);
    if (!context) throw std::bad_alloc();
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_compressionLevel, kZstdLevel);
    ZSTD_CCtx_setParameter(context.get(), ZSTD_c_checksumFlag, 1);
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t written =
        ZSTD_compress2(context.get(), out.data(), out.size(), bytes.data(), bytes.size());
    if (ZSTD_isError(written)) throw std::runtime_error("cannot compress the answer");
    out.resize(written);
    return out;
}

Step compression_step() {
    return [](Request& request, Response& response, const Next& next) {
        next();
        if (response.status != 200 || response.body().size() < kCompressFrom)
            return;
        const std::string_view accept_encoding = request.header("Accept-Encoding");
        if (accept_encoding.empty()) return;
        const Coding coding = choose_coding(accept_encoding);
        if (coding != Coding::identity) {
            const std::string content_type = response.content_type();
            const bool small = coding == Coding::zstd;
            response.send_bytes(small ? zstd(response.body()) : gzip(response.body()), content_type);
            response.add_header("Content-Encoding", std::string(small ? kZstd : kGzip));
        }
        response.add_header("Vary", "Accept-Encoding");
    };
}

} // namespace http
