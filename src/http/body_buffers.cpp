// Kept answer bodies; see body_buffers.h.
#include "http/body_buffers.h"

#include <utility>

namespace http {

std::string BodyBuffers::take(std::size_t bytes) {
    if (bytes >= kMinKept) {
        const std::lock_guard lock(mutex_);
        taken_ = true;
        // The smallest that fits, so that a big one stays for a big answer.
        auto best = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->capacity() >= bytes && (best == kept_.end() || it->capacity() < best->capacity()))
                best = it;
        if (best != kept_.end()) {
            std::string body = std::move(*best);
            kept_.erase(best);
            kept_bytes_ -= body.capacity();
            return body;
        }
        // None fits: the smaller ones (kept from answers that grew as they were written, or from smaller
        // answers) make room for kept bodies that will.
        std::erase_if(kept_, [this, bytes](const std::string& kept) {
            if (kept.capacity() >= bytes) return false;
            kept_bytes_ -= kept.capacity();
            return true;
        });
    }
    std::string body;
    body.reserve(bytes);
    return body;
}

void BodyBuffers::give_back(std::string&& body) {
    std::string gone = std::move(body); // whatever happens, the caller's string is left empty
    const std::size_t capacity = gone.capacity();
    if (capacity < kMinKept) return;
    const std::lock_guard lock(mutex_);
    if (kept_bytes_ + capacity > kMaxKept) return;
    gone.clear();
    kept_bytes_ += capacity;
    kept_.push_back(std::move(gone));
}

BodyBuffers::Idle BodyBuffers::release_if_idle() {
    std::vector<std::string> freed;
    {
        const std::lock_guard lock(mutex_);
        if (std::exchange(taken_, false)) return Idle::in_use;
        freed.swap(kept_);
        kept_bytes_ = 0;
    }
    return freed.empty() ? Idle::nothing_kept : Idle::freed;
}

} // namespace http
