// The server's state, shared by its listeners and the sessions (server.cpp, session.h, tls_session.cpp).
//
// What the pieces are: the I/O threads, each running an io_context of its own (a connection lives on one of
// them, so its handlers never run concurrently and need no strand); per io_context, the sessions living
// there and the sweep that ends those past their time limits; the listeners; the worker pool; the
// dispatcher (admission, scheduling, the answer budget); the memory tidy-up; and what a stop counts.
#pragma once

#include "http/dispatcher.h"
#include "http/login_lane.h"
#include "http/memory_tidy.h"
#include "http/server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace http {

// What the server asks of a session.
struct SessionControl {
    virtual ~SessionControl() = default;
    // The service stops: an idle connection closes now, a busy one after writing its answer.
    virtual void shut_down() = 0;
    // On the session's own thread: ends the connection when its time limit has passed.
    virtual void expire_if_due(timing::Clock::time_point now) = 0;
};

struct Server::Impl {
    struct Acceptor;

    Impl(const Front& front, const logging::Logger& log, ServerOptions options);

    // The handling of a request about to be handled: a large body may be one kept from earlier answers,
    // and logins that need the slow hash go to the login lane.
    Handling new_handling() {
        Handling handling;
        handling.buffers = &tidy.body_buffers();
        handling.login_lane = true;
        return handling;
    }
    // An answer of `bytes` was written (or dropped).
    void release_answer(std::size_t bytes) {
        dispatcher.release_answer(bytes);
        tidy.released(bytes);
    }
    // A connection ended, freeing what it held.
    void release_connection(std::size_t bytes) { tidy.released(bytes); }
    timing::Clock& clock() const { return dispatcher.clock(); }
    // The answer to an admitted request was written (or could not be); `handled_in_stop`: its handler
    // finished after the stop began.
    void answer_written(bool handled_in_stop);

    void open_acceptor(const boost::asio::ip::tcp::endpoint& endpoint, bool dual_stack,
                       const std::shared_ptr<TlsContext>& tls);
    void accept(Acceptor& acceptor);
    // Starts the sweep of the sessions on that io_context.
    void sweep(std::size_t context);
    // Asks every session to shut down, on its own thread; returns once all were asked.
    void shut_down_sessions();

    const Front& front;
    const logging::Logger& log;
    const ServerOptions options;

    // One io_context per I/O thread, run by that thread alone. Listeners are on the first.
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
    // Keeps the I/O threads running while nothing waits on a socket: during a stop, answers still come
    // back from the worker pool after the listeners and idle connections are gone.
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
    std::vector<std::thread> threads;

    // Per io_context, the sessions living there, used on its thread only. A connection's time limits (idle,
    // reading a request, writing an answer) are kept as a deadline in its session, checked by a sweep a few
    // times per shortest limit: a request then arms and cancels no timer of its own.
    struct Sessions {
        explicit Sessions(boost::asio::io_context& context) : sweep(context) {}
        boost::asio::steady_timer sweep;
        std::vector<std::weak_ptr<SessionControl>> living;
    };
    std::vector<std::unique_ptr<Sessions>> sessions;
    const std::chrono::steady_clock::duration sweep_period;

    struct Acceptor {
        std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;
        std::shared_ptr<TlsContext> tls; // null: plain HTTP
    };
    std::vector<Acceptor> acceptors;
    std::vector<std::uint16_t> ports; // per listener, in the order given to start
    std::vector<std::string> bound;   // per listener: the addresses it serves, for the log
    std::size_t next_context = 0;     // where the next accepted connection goes (used on the first context)

    boost::asio::thread_pool workers;
    Dispatcher dispatcher;
    Metrics* const metrics; // options.metrics, or null
    MemoryTidy tidy;        // its timer lives on the first context
    LoginLane logins;       // where logins that need the slow hash are checked
    // Logins turned away since the last warning about them, and when that was (the warning comes at most
    // once a minute).
    std::atomic<std::uint64_t> logins_turned_away{0};
    std::atomic<timing::Clock::time_point::rep> logins_warned_at{
        timing::Clock::time_point::min().time_since_epoch().count()};
    // A login was turned away: counted, and warned of at most once a minute.
    void turned_away_login();

    // The stop. Requests admitted whose answer is not written yet, which a stop waits for; and those whose
    // handler was still running when the stop began and whose answer was written since.
    bool running = false;
    std::atomic<bool> stopping{false};
    std::atomic<int> unanswered{0};
    std::atomic<int> answered_in_stop{0};
    std::mutex stop_mutex;
    std::condition_variable all_answered; // the stop's wait for `unanswered` to reach zero
};

} // namespace http
