// Giving memory back once answers and connections are done with it.
//
// Answers of megabytes and TLS connections (tens of kilobytes of library state each, which a burst of
// handshakes multiplies) are freed to the allocator, which keeps the memory. A second after something was
// released, kept answer bodies (BodyBuffers) are freed once no answer took one for a second (until then
// this comes back every second), and freed memory goes back to the system when enough was freed. Freed
// answers stay in the allocator meanwhile, where the next ones reuse them without faulting pages in again:
// memory is given back at most once a second under load, and within a second or two of a burst's end.
#pragma once

#include "http/body_buffers.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cstddef>
#include <optional>

namespace http {

class MemoryTidy {
public:
    // The timer lives on `context`, whose thread runs the tidying.
    explicit MemoryTidy(boost::asio::io_context& context);

    // Where answers take large bodies from and give them back to.
    BodyBuffers& body_buffers() { return body_buffers_; }

    // `bytes` were freed: schedules a tidy-up unless one is due. From any thread.
    void released(std::size_t bytes);

    // No more tidying, before the io_context goes; what is released later is not noted. Called once the
    // context's thread has ended.
    void stop();

    // Freed bytes worth giving back to the system.
    static constexpr std::size_t kTrimAfter = 256 * 1024;

private:
    void arm(); // on the context's thread

    boost::asio::io_context& context_;
    BodyBuffers body_buffers_;
    std::atomic<std::size_t> released_bytes_{0}; // since memory was last given back
    std::atomic<bool> pending_{false};           // a tidy-up is scheduled
    std::atomic<bool> stopped_{false};
    std::optional<boost::asio::steady_timer> timer_;
};

} // namespace http
