// Giving memory back; see memory_tidy.h.
#include "http/memory_tidy.h"

#include "platform/memory.h"

#include <boost/asio/post.hpp>

#include <chrono>

namespace http {

MemoryTidy::MemoryTidy(boost::asio::io_context& context) : context_(context), timer_(std::in_place, context) {}

void MemoryTidy::released(std::size_t bytes) {
    if (stopped_.load(std::memory_order_relaxed)) return;
    released_bytes_.fetch_add(bytes, std::memory_order_relaxed);
    // The timer is used on its context's thread only: the one who schedules hands the arming over there.
    if (!pending_.load(std::memory_order_relaxed) && !pending_.exchange(true))
        boost::asio::post(context_, [this] { arm(); });
}

void MemoryTidy::arm() {
    if (stopped_.load()) return;
    timer_->expires_after(std::chrono::seconds(1));
    timer_->async_wait([this](boost::system::error_code ec) {
        if (ec) return pending_.store(false);
        const auto kept = body_buffers_.release_if_idle();
        if (released_bytes_.exchange(0) >= kTrimAfter || kept == BodyBuffers::Idle::freed)
            platform::give_back_free_memory();
        if (kept == BodyBuffers::Idle::in_use) return arm();
        pending_.store(false);
    });
}

void MemoryTidy::stop() {
    stopped_.store(true);
    timer_.reset();
}

} // namespace http
