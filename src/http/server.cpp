// Listeners, the plain-HTTP sessions and the server's life over Boost.Beast; see server.h. The session
// itself is in session.h, shared with HTTPS (tls_session.cpp); where a request is answered is the
// dispatcher's decision (dispatcher.h).
//
// I/O runs on a few threads, each with an io_context of its own; connections are spread over them in turn,
// and each stays on its thread, so that its handlers run one after the other without a strand. A request
// that never waits is answered on the connection's thread; a list is tried there under a short deadline;
// anything that may wait on a database is handed to the worker pool, and its answer comes back to the
// connection's thread to be written. Nothing but the dispatcher (the in-flight count, the answer budget,
// the memory of slow targets) is shared between connections, whichever listener they came through.
#include "http/server.h"

#include "http/session.h"
#include "platform/exclusive_bind.h"
#include "platform/memory.h"

#include <boost/asio/ip/v6_only.hpp>

#include <algorithm>
#include <future>
#include <stdexcept>
#include <thread>

namespace http {

namespace {

std::vector<std::unique_ptr<net::io_context>> make_contexts(const ServerOptions& o) {
    const int count =
        o.io_threads > 0 ? o.io_threads : std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    std::vector<std::unique_ptr<net::io_context>> made;
    for (int i = 0; i < count; ++i)
        made.push_back(std::make_unique<net::io_context>(1));
    return made;
}

} // namespace

Server::Impl::Impl(const Front& f, const logging::Logger& l, ServerOptions o)
    : front(f), log(l), options(std::move(o)), contexts(make_contexts(options)),
      sweep_period(std::clamp<std::chrono::steady_clock::duration>(
          std::min({options.idle_timeout, options.read_timeout, options.write_timeout}) / 4,
          std::chrono::milliseconds(50), std::chrono::seconds(1))),
      workers(static_cast<std::size_t>(std::max(1, options.worker_threads))),
      dispatcher({options.max_in_flight, options.answer_budget, options.inline_budget}, options.clock,
                 options.pacing),
      metrics(options.metrics.get()), tidy(*contexts.front()), logins(options.login_checks_waiting) {
    for (const auto& context : contexts)
        sessions.push_back(std::make_unique<Sessions>(*context));
    if (metrics != nullptr) {
        metrics->set_routes(front.router().paths());
        metrics->watch(&dispatcher);
    }
    platform::tune_allocator_for_large_answers();
}

void Server::Impl::sweep(std::size_t index) {
    auto& here = *sessions[index];
    here.sweep.expires_after(sweep_period);
    here.sweep.async_wait([this, index, &here](boost::system::error_code ec) {
        if (ec) return;
        const auto now = clock().now();
        std::erase_if(here.living, [now](const std::weak_ptr<SessionControl>& weak) {
            const auto session = weak.lock();
            if (session) session->expire_if_due(now);
            return !session;
        });
        sweep(index);
    });
}

void Server::Impl::turned_away_login() {
    if (metrics != nullptr) metrics->login_turned_away();
    const auto count = logins_turned_away.fetch_add(1) + 1;
    const auto now = clock().now().time_since_epoch().count();
    auto last = logins_warned_at.load();
    const auto minute = std::chrono::duration_cast<timing::Clock::duration>(std::chrono::minutes(1)).count();
    if (last != timing::Clock::time_point::min().time_since_epoch().count() && now - last < minute) return;
    if (!logins_warned_at.compare_exchange_strong(last, now)) return;
    logins_turned_away.fetch_sub(count);
    log.warning(std::to_string(count) +
                " login(s) answered 503: " + std::to_string(options.login_checks_waiting) +
                " logins were already waiting for the password hash (a flood of wrong or new logins); "
                "logins already verified are served as usual");
}

void Server::Impl::shut_down_sessions() {
    // One promise per context rather than a std::latch: the MinGW build's latch can miss its wake-up.
    std::vector<std::promise<void>> asked(sessions.size());
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        net::post(*contexts[i], [&here = *sessions[i], &done = asked[i]] {
            for (const auto& weak : here.living)
                if (const auto session = weak.lock()) session->shut_down();
            done.set_value();
        });
    }
    for (auto& done : asked)
        done.get_future().wait();
}

void Server::Impl::answer_written(bool handled_in_stop) {
    if (handled_in_stop) answered_in_stop.fetch_add(1);
    if (unanswered.fetch_sub(1) == 1 && stopping.load()) {
        // The stop waits for this: tell it under its lock, so that the news cannot come between its look
        // at the count and its wait.
        const std::lock_guard lock(stop_mutex);
        all_answered.notify_all();
    }
}

void Server::Impl::open_acceptor(const tcp::endpoint& endpoint, bool dual_stack,
                                 const std::shared_ptr<TlsContext>& tls) {
    auto acceptor = std::make_unique<tcp::acceptor>(*contexts.front());
    acceptor->open(endpoint.protocol());
    if (dual_stack) acceptor->set_option(net::ip::v6_only(false));
    platform::set_exclusive_bind(*acceptor);
    acceptor->bind(endpoint);
    acceptor->listen(options.backlog);
    acceptors.push_back({std::move(acceptor), tls});
}

void Server::Impl::accept(Acceptor& listener) {
    const std::size_t context = next_context++ % contexts.size();
    listener.acceptor->async_accept(
        *contexts[context], [this, &listener, context](beast::error_code ec, tcp::socket socket) {
            if (ec == net::error::operation_aborted || !listener.acceptor->is_open()) return;
            if (!ec) {
                beast::error_code ignored;
                socket.set_option(tcp::no_delay(true), ignored);
                if (listener.tls) {
                    start_tls_session(std::move(socket), *this, context, *listener.tls);
                } else {
                    std::make_shared<Session<beast::tcp_stream>>(*this, context, std::move(socket))->run();
                }
            }
            accept(listener);
        });
}

Server::Server(const Front& front, const logging::Logger& log, ServerOptions options)
    : impl_(std::make_unique<Impl>(front, log, options)) {}

Server::~Server() {
    stop();
    if (impl_->metrics != nullptr) impl_->metrics->watch(nullptr);
}

namespace {

std::string endpoint_text(const net::ip::address& address, std::uint16_t port) {
    const auto text = address.to_string();
    return (address.is_v6() ? "[" + text + "]" : text) + ":" + std::to_string(port);
}

// Opens one listener's socket(s). "0.0.0.0" means every address: one IPv6 socket that also takes IPv4,
// where the system has IPv6. Records the port bound and the addresses served.
void open_listener(Server::Impl& impl, const Listener& listener) {
    const auto ip = net::ip::make_address(listener.address);
    const std::size_t before = impl.acceptors.size();
    bool dual_stack = false;
    if (ip.is_v4() && ip.to_v4() == net::ip::address_v4::any()) {
        try {
            impl.open_acceptor(tcp::endpoint(net::ip::address_v6::any(), listener.port), true, listener.tls);
            dual_stack = true;
        } catch (const boost::system::system_error& e) {
            if (e.code() != net::error::address_family_not_supported &&
                e.code() != net::error::no_protocol_option && e.code() != net::error::invalid_argument)
                throw;
            impl.acceptors.resize(before);
            impl.open_acceptor(tcp::endpoint(ip, listener.port), false, listener.tls);
        }
    } else {
        impl.open_acceptor(tcp::endpoint(ip, listener.port), false, listener.tls);
    }
    const auto local = impl.acceptors.back().acceptor->local_endpoint();
    impl.ports.push_back(local.port());
    impl.bound.push_back(dual_stack ? endpoint_text(ip, local.port()) + " and " +
                                          endpoint_text(net::ip::address_v6::any(), local.port())
                                    : endpoint_text(local.address(), local.port()));
}

// Runs an I/O thread's event loop, stepping aside for any other runnable thread after each full batch of
// handlers. A connection belongs to one I/O thread: where the threads ready to run outnumber the cores
// (the service's own I/O threads, a database server on the same machine), an I/O thread that always
// finds work would keep its core for a whole time slice, milliseconds, while the connections of the
// one waiting for that core stall. A batch cut short found no more work: the thread is about to wait for
// its next event anyway, which gives the core up, and a yield there would only add a switch to every
// request of a lightly loaded thread.
void run_fairly(net::io_context& context) {
    constexpr int batch = 32;
    while (context.run_one() > 0) {
        int done = 1;
        while (done < batch && context.poll_one() > 0)
            ++done;
        if (done == batch) std::this_thread::yield();
    }
}

} // namespace

void Server::start(const std::vector<Listener>& listeners) {
    for (const auto& listener : listeners) {
        try {
            open_listener(*impl_, listener);
        } catch (const boost::system::system_error& e) {
            // None stays open: a start either serves everything asked or nothing.
            impl_->acceptors.clear();
            impl_->ports.clear();
            impl_->bound.clear();
            throw std::runtime_error("Could not open the " + std::string(listener.tls ? "HTTPS " : "") +
                                     "listener on " + listener.address + ":" + std::to_string(listener.port) +
                                     ": " + e.code().message());
        }
    }
    for (auto& acceptor : impl_->acceptors)
        impl_->accept(acceptor);
    for (std::size_t i = 0; i < impl_->sessions.size(); ++i)
        impl_->sweep(i);
    for (auto& context : impl_->contexts) {
        impl_->work.push_back(net::make_work_guard(*context));
        impl_->threads.emplace_back([&context = *context] { run_fairly(context); });
    }
    impl_->running = true;
}

void Server::start(const std::string& address, std::uint16_t port) {
    start({Listener{address, port, nullptr}});
}

std::uint16_t Server::port(std::size_t listener) const {
    return listener < impl_->ports.size() ? impl_->ports[listener] : 0;
}

std::string Server::bound(std::size_t listener) const {
    return listener < impl_->bound.size() ? impl_->bound[listener] : std::string();
}

void Server::stop() {
    if (!impl_->running) return;
    impl_->running = false;
    impl_->stopping = true;
    // No new connections: the listeners close on their own threads, where they are used.
    std::promise<void> closed;
    net::post(*impl_->contexts.front(), [this, &closed] {
        for (auto& listener : impl_->acceptors) {
            beast::error_code ignored;
            listener.acceptor->close(ignored);
        }
        closed.set_value();
    });
    closed.get_future().wait();
    // Idle connections close now; requests in processing finish and write their answers, for a while.
    // A connection accepted before the listeners closed is already known on its thread by now: its
    // session was registered there before this request to shut down arrives.
    impl_->shut_down_sessions();
    {
        std::unique_lock lock(impl_->stop_mutex);
        impl_->clock().wait_until(lock, impl_->all_answered,
                                  impl_->clock().now() + impl_->options.drain_timeout,
                                  [this] { return impl_->unanswered.load() <= 0; });
    }
    // Answers are counted as they are written: a count of the unanswered taken once the listeners were
    // closed would miss the requests that finished while they closed.
    // Logins still waiting for the hash go with their connections.
    impl_->logins.stop();
    const int answered = impl_->answered_in_stop.load();
    const int cut = std::max(0, impl_->unanswered.load());
    if (answered > 0 || cut > 0)
        impl_->log.info("stop: " + std::to_string(answered) + " requests in processing answered, " +
                        std::to_string(cut) + " cut");

    impl_->work.clear();
    for (auto& context : impl_->contexts)
        context->stop();
    for (auto& thread : impl_->threads)
        thread.join();
    impl_->threads.clear();
    impl_->workers.join();
    impl_->tidy.stop();
    impl_->sessions.clear();
    // Destroying the io_contexts destroys the sessions still waiting in them, which closes their sockets.
    impl_->acceptors.clear();
    impl_->contexts.clear();
}

} // namespace http
