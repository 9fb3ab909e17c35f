// The lane of slow login checks; see login_lane.h.
#include "http/login_lane.h"

#include <utility>

namespace http {

LoginLane::LoginLane(std::size_t waiting) : waiting_(waiting), thread_([this] { serve(); }) {}

LoginLane::~LoginLane() {
    stop();
}

bool LoginLane::submit(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        if (stopping_ || jobs_.size() >= waiting_) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void LoginLane::close() {
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(jobs_);
    }
    wake_.notify_one();
    // Destroyed here, outside the lock: a job may hold what a destructor releases elsewhere.
}

void LoginLane::stop() {
    close();
    if (thread_.joinable()) thread_.join();
}

std::size_t LoginLane::load() const {
    const std::lock_guard lock(mutex_);
    return jobs_.size() + (running_job_ ? 1 : 0);
}

void LoginLane::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) return;
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        running_job_ = true;
        lock.unlock();
        job();
        job = nullptr; // what it holds goes before the next one starts
        lock.lock();
        running_job_ = false;
    }
}

} // namespace http
