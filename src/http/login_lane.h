// Where logins that only a password's slow hash can settle are checked: apart from the requests whose
// login is already known, so that strangers cannot crowd those out.
//
// A login that needs the slow hash (a hashed identity's login not remembered yet, or any refused login
// while some identity has a hash, which costs a hash so that refusals all take as long) waits here for the
// lane's one thread: it takes at most one core, whatever arrives. At most `waiting` logins wait for it;
// one more is turned away at once (the server answers 503 with Retry-After), so that a flood of wrong
// passwords cannot hold the worker slots that requests with a known login need, nor queue for long. A job
// done goes back to its connection, which has the request admitted as any other.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace http {

class LoginLane {
public:
    static constexpr std::size_t kWaiting = 4;

    explicit LoginLane(std::size_t waiting = kWaiting);
    ~LoginLane();
    LoginLane(const LoginLane&) = delete;
    LoginLane& operator=(const LoginLane&) = delete;

    // Queues `job` for the lane's thread. False when `waiting` jobs already wait (or the lane stopped):
    // the job is then destroyed without running.
    bool submit(std::function<void()> job);
    // Takes no further job and destroys those waiting; the one running, if any, goes on.
    void close();
    // Closes, and waits for the job running, if any.
    void stop();
    // Jobs waiting or running now.
    std::size_t load() const;

private:
    void serve();

    const std::size_t waiting_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool running_job_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace http
