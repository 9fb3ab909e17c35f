// The scripted TDS server; see tds_server.h.
//
// One io_context on one thread runs the acceptor and every session as a coroutine, so sessions never run
// at the same time and the script and the records only need a lock against the test's own thread.
// Messages are read whole (packets up to the end-of-message bit) and answered whole, split into packets
// of the size the client asked for in its login.
#include "tds/tds_server.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tds {
namespace {

namespace asio = boost::asio;
using asio::awaitable;
using asio::use_awaitable;
using asio::ip::tcp;

// Packet types.
constexpr std::uint8_t kSqlBatch = 0x01;
constexpr std::uint8_t kReply = 0x04;
constexpr std::uint8_t kAttention = 0x06;
constexpr std::uint8_t kLogin7 = 0x10;
constexpr std::uint8_t kPrelogin = 0x12;
constexpr std::uint8_t kEndOfMessage = 0x01;

// Tokens.
constexpr std::uint8_t kError = 0xAA;
constexpr std::uint8_t kInfo = 0xAB;
constexpr std::uint8_t kLoginAck = 0xAD;
constexpr std::uint8_t kEnvChange = 0xE3;
constexpr std::uint8_t kReturnStatus = 0x79;
constexpr std::uint8_t kDone = 0xFD;
constexpr std::uint8_t kDoneProc = 0xFE;
constexpr std::uint8_t kDoneInProc = 0xFF;

// DONE status bits.
constexpr std::uint16_t kDoneMore = 0x0001;
constexpr std::uint16_t kDoneError = 0x0002;
constexpr std::uint16_t kDoneCount = 0x0010;
constexpr std::uint16_t kDoneAttention = 0x0020;

constexpr std::string_view kServerName = "ZORVELTDS";
// The length is given because the bytes include a zero, at which a plain C string would end.
constexpr std::string_view kCollation{"\x09\x04\xD0\x00\x34", 5};

struct Message {
    std::uint8_t type = 0;
    bool ends = true;
    std::string payload;
};

// Appends one of the DONE tokens, all of the same shape: 13 bytes, namely the token, status,
// command and a 64-bit row count.
void done(Bytes& out, std::uint8_t token, std::uint16_t status, std::uint64_t count,
          std::uint16_t command = 0) {
    out.u8(token).u16(status).u16(command).u64(count);
}

// Appends an ERROR or INFO token. The body is built apart because its byte length has to be
// written in front of it.
void message_token(Bytes& out, std::uint8_t token, int number, int state, int severity,
                   std::string_view text) {
    Bytes body;
    body.u32(static_cast<std::uint32_t>(number))
        .u8(static_cast<std::uint8_t>(state))
        .u8(static_cast<std::uint8_t>(severity));
    body.us_varchar(text).b_varchar(kServerName).b_varchar("").u32(1);
    out.u8(token).u16(static_cast<std::uint16_t>(body.size())).raw(body.str());
}

// For changes whose old and new values are text; login_reply builds the collation and routing
// changes by hand, as their values are binary.
void env_change(Bytes& out, std::uint8_t type, std::string_view new_value, std::string_view old_value) {
    Bytes body;
    body.u8(type).b_varchar(new_value).b_varchar(old_value);
    out.u8(kEnvChange).u16(static_cast<std::uint16_t>(body.size())).raw(body.str());
}

std::string prelogin_reply() {
    // VERSION 16.0.1000.0, ENCRYPTION not supported, INSTOPT (instance matched), THREADID (empty), MARS off.
    struct Option {
        std::uint8_t token;
        std::string data;
    };
    const std::array<Option, 5> options = {{{0x00, std::string("\x10\x00\x03\xE8\x00\x00", 6)},
                                            {0x01, std::string("\x02", 1)},
                                            {0x02, std::string("\x00", 1)},
                                            {0x03, std::string()},
                                            {0x04, std::string("\x00", 1)}}};
    Bytes header, data;
    // Offsets count from the start of the payload, and the data begins after five headers of 5
    // bytes and the terminator: 26. VERSION is thus at 26, ENCRYPTION at 32, INSTOPT at 33, and
    // the empty THREADID shares 34 with MARS.
    const std::size_t start = options.size() * 5 + 1;
    for (const auto& option : options) {
        header.u8(option.token).u16be(static_cast<std::uint16_t>(start + data.size()));
        header.u16be(static_cast<std::uint16_t>(option.data.size()));
        data.raw(option.data);
    }
    header.u8(0xFF);
    return header.str() + data.str();
}

// Texts of different length are unequal. The casts matter because std::tolower is undefined for
// negative char values.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

// The test's thread calls the public methods while the server's own thread runs the sessions.
// Rules and records are shared under mutex_, the closed count has its own mutex, and the set of
// open sockets belongs to the server's thread.
class Server::Impl {
public:
    // Port 0 lets the system choose a free port, and the acceptor listens once constructed, so
    // port() is usable at once. The accept loop is spawned before the thread starts because
    // io_.run() returns immediately when it has no work.
    Impl(Account account, Mode mode)
        : account_(std::move(account)), mode_(mode),
          acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
        asio::co_spawn(io_, accept_loop(), asio::detached);
        thread_ = std::thread([this] { io_.run(); });
    }

    // The thread is joined before any member goes, so no session is running when the members are
    // destroyed. Sessions still suspended are destroyed along with io_.
    ~Impl() {
        io_.stop();
        thread_.join();
    }

    unsigned short port() const { return acceptor_.local_endpoint().port(); }

    // Rules are tried in the order they were added and the first match wins, so a narrow pattern
    // must be added before a broader one that also matches.
    void answer(std::string pattern, Answer answer) {
        const std::lock_guard lock(mutex_);
        rules_.emplace_back(std::move(pattern), std::move(answer));
    }

    // The records are returned as copies taken under the lock, so a test can walk through them
    // while sessions go on adding.
    std::vector<Request> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }
    std::vector<Login> logins() const {
        const std::lock_guard lock(mutex_);
        return logins_;
    }
    std::vector<std::string> messages() const {
        const std::lock_guard lock(mutex_);
        return messages_;
    }
    // Closes every open session's socket, which makes their pending reads fail. The work is posted
    // because open_ is used without a lock on the server's thread. Waiting keeps the captured
    // promise alive, and means that a call made from that thread would block forever.
    void drop_connections() {
        std::promise<void> done;
        asio::post(io_, [this, &done] {
            for (auto* socket : open_) {
                // A peer that has already gone makes shutdown fail; the error is dropped so that
                // the remaining sockets are still closed.
                boost::system::error_code ignored;
                socket->shutdown(tcp::socket::shutdown_both, ignored);
                socket->close(ignored);
            }
            done.set_value();
        });
        done.get_future().wait();
    }

    // Takes effect at the next login reply that asks for read-only intent; sessions already logged
    // in are not touched. Port 0 turns routing off.
    void route_read_only(unsigned short port) { route_port_ = port; }

    // Counts accepted sockets, so connections whose login is refused are included.
    int connections() const { return accepted_; }
    int closed_connections() const { return closed_; }
    // Returns whether the total reached count within the limit. The total runs from the server's
    // start: if 2 sessions have already ended, waiting for one more means passing 3.
    bool wait_for_closed(int count, std::chrono::milliseconds limit) const {
        std::unique_lock lock(closed_mutex_);
        return closed_changed_.wait_for(lock, limit, [&] { return closed_ >= count; });
    }

private:
    struct Session {
        tcp::socket socket;
        // Used for the prelogin answer; serve() replaces it with the size from the login.
        std::uint32_t packet_size = 4096;
        std::uint8_t packet_id = 1;
    };

    // Counts the end of a session, however it ends (also when the server stops under it).
    struct ClosedOnExit {
        Impl& server;
        ~ClosedOnExit() {
            {
                // Incremented under the mutex, so that a waiter which has just tested the count
                // and is about to sleep cannot miss the notification.
                const std::lock_guard lock(server.closed_mutex_);
                ++server.closed_;
            }
            server.closed_changed_.notify_all();
        }
    };

    void note(std::string line) {
        const std::lock_guard lock(mutex_);
        messages_.push_back(std::move(line));
    }

    // Each session is spawned detached, so a stalled or silent one does not keep further clients
    // from being accepted.
    awaitable<void> accept_loop() {
        for (;;) {
            tcp::socket socket = co_await acceptor_.async_accept(use_awaitable);
            ++accepted_;
            asio::co_spawn(io_, run_session(Session{std::move(socket)}), asio::detached);
        }
    }

    // The session is taken by value and lives in the coroutine's frame, so the socket's address
    // stays valid for as long as open_ holds it.
    awaitable<void> run_session(Session s) {
        // Declared before forget and so destroyed after it: the socket has left open_ by the time
        // the session is counted as closed.
        const ClosedOnExit counter{*this};
        // Known to drop_connections while it runs (both on the server's one thread).
        open_.insert(&s.socket);
        struct Forget {
            std::set<tcp::socket*>& open;
            tcp::socket* socket;
            ~Forget() { open.erase(socket); }
        } forget{open_, &s.socket};
        // The order of the handlers matters: a Boost system_error is also a std::exception, and a
        // client that merely hung up would otherwise be recorded as a protocol error.
        try {
            co_await serve(s);
        } catch (const boost::system::system_error&) {
            // the client went away
        } catch (const std::exception& e) {
            // The destructor of ServiceWithTds looks for this prefix and fails the test when it
            // finds it.
            note(std::string("PROTOCOL ERROR ") + e.what());
        }
    }

    // Joins the bodies of packets until one carries the end-of-message bit. A client that
    // disconnects makes async_read throw, which ends the session.
    static awaitable<Message> read_message(Session& s) {
        Message m;
        // A message is at most a few megabytes in these tests; the bound only stops a runaway client.
        for (int packet = 0; packet < 100000; ++packet) {
            std::array<unsigned char, 8> header{};
            co_await asio::async_read(s.socket, asio::buffer(header), use_awaitable);
            // The length is big-endian and includes the 8-byte header: 0x01 0x2C is 300, leaving a
            // body of 292 bytes.
            const std::size_t length = (std::size_t{header[2]} << 8) | header[3];
            // Without this check the subtraction below would wrap round to an enormous size.
            if (length < header.size()) throw ProtocolError("packet shorter than its header");
            std::string body(length - header.size(), '\0');
            co_await asio::async_read(s.socket, asio::buffer(body), use_awaitable);
            m.type = header[0];
            m.payload += body;
            if (header[1] & kEndOfMessage) co_return m;
        }
        throw ProtocolError("message too long");
    }

    // Splits the payload so that each packet fits the session's size, header included: 10000 bytes
    // at 4096 go out as 4088, 4088 and 1824. With ends false even the last packet lacks the end
    // bit, so the client goes on waiting for more.
    static awaitable<void> write_message(Session& s, std::string_view payload, bool ends = true) {
        const std::size_t room = s.packet_size - 8;
        std::size_t pos = 0;
        // The body runs at least once, so an empty payload still sends one packet.
        do {
            const auto chunk = payload.substr(pos, room);
            pos += chunk.size();
            const bool last = pos >= payload.size();
            Bytes packet;
            packet.u8(kReply)
                .u8(last && ends ? kEndOfMessage : 0)
                .u16be(static_cast<std::uint16_t>(chunk.size() + 8));
            // The packet number is one byte and runs on from message to message, wrapping from 255
            // to 0.
            packet.u16be(0x0034).u8(s.packet_id++).u8(0).raw(chunk);
            co_await asio::async_write(s.socket, asio::buffer(packet.str()), use_awaitable);
        } while (pos < payload.size());
    }

    // Runs one connection in strict order: prelogin, login, then requests one at a time. Returning
    // or throwing ends the session.
    awaitable<void> serve(Session& s) {
        const Message prelogin = co_await read_message(s);
        note(prelogin.type == kPrelogin ? prelogin_summary(prelogin.payload)
                                        : "UNEXPECTED " + std::to_string(prelogin.type));
        // Tested after the note, so a silent server still records the prelogin. Its loop is left
        // when a read throws.
        if (mode_ == Mode::Silent) {
            // Takes whatever comes and never answers, until the client gives up.
            for (;;)
                co_await read_message(s);
        }
        if (prelogin.type != kPrelogin) co_return;
        co_await write_message(s, prelogin_reply());

        const Message login_message = co_await read_message(s);
        if (login_message.type != kLogin7) throw ProtocolError("expected LOGIN7");
        Login login = parse_login(login_message.payload);
        note("LOGIN7");
        {
            const std::lock_guard lock(mutex_);
            logins_.push_back(login);
        }
        // Set before any answer to the login, so refusals use the new size too. The lower bound
        // leaves write_message 504 bytes of room after the header; a request for 0 becomes 512.
        s.packet_size = std::clamp<std::uint32_t>(login.packet_size, 512, 32767);
        if (const auto refusal = check(login)) {
            co_await write_message(s, *refusal);
            co_return; // the server closes the connection after a failed login
        }
        co_await write_message(s, login_reply(login));

        for (;;) {
            const Message m = co_await read_message(s);
            // The client is cancelling. The acknowledgement is a DONE with the attention bit,
            // after which the session takes requests again; this is also the way on after a Stall.
            // An attention that arrives while a reply is being written is read once that reply is
            // out.
            if (m.type == kAttention) {
                note("ATTENTION");
                Bytes reply;
                done(reply, kDone, kDoneAttention, 0);
                co_await write_message(s, reply.str());
                continue;
            }
            const Request request = parse_request(m.type, m.payload);
            note(m.type == kSqlBatch ? std::string("SQL_BATCH") : "RPC " + request.kind);
            {
                // Recorded before the answer goes out, so a test that has its reply will find the
                // request here.
                const std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            // Every RPC counts as in-procedure, which changes the closing tokens in reply_to.
            const bool in_proc = request.kind != "batch";
            // A copy, so the lock is not held while the reply is being written.
            const Answer answer = find(request);
            // Sends the columns and the partial rows in a message that never ends, then closes the
            // socket: the client loses the connection in the middle of a result.
            if (const auto* drop = std::get_if<Drop>(&answer)) {
                Bytes reply;
                write_colmetadata(reply, drop->partial.columns);
                for (const auto& row : drop->partial.rows)
                    write_row(reply, drop->partial.columns, row, drop->partial.null_bitmap);
                co_await write_message(s, reply.str(), false);
                s.socket.shutdown(tcp::socket::shutdown_both);
                s.socket.close();
                co_return;
            }
            // No reply at all, but the session goes on reading, so a cancellation is still seen.
            if (std::holds_alternative<Stall>(answer)) continue;
            co_await write_message(s, reply_to(answer, in_proc));
        }
    }

    // The refusal to send for a login, or nothing when it is accepted.
    std::optional<std::string> check(const Login& login) const {
        Bytes out;
        const std::string failed = "Login failed for user '" + login.user + "'.";
        // User and password must match exactly, while the database name is compared without regard
        // to case and may be left out.
        if (mode_ == Mode::RefuseLogin || login.user != account_.user ||
            login.password != account_.password) {
            message_token(out, kError, 18456, 1, 14, failed);
        } else if (!login.database.empty() && !equals_ignoring_case(login.database, account_.database)) {
            message_token(out, kError, 4060, 1, 11,
                          "Cannot open database \"" + login.database +
                              "\" requested by the login. The login failed.");
            message_token(out, kError, 18456, 1, 14, failed);
        } else {
            return std::nullopt;
        }
        // A refusal is itself a complete reply: the errors are followed by a DONE with the error
        // bit.
        done(out, kDone, kDoneError, 0);
        return out.str();
    }

    std::string login_reply(const Login& login) const {
        // A login that names no database gets the account's; otherwise the name is echoed in the
        // client's own spelling.
        const std::string database = login.database.empty() ? account_.database : login.database;
        Bytes out;
        env_change(out, 1, database, "master");
        message_token(out, kInfo, 5701, 2, 0, "Changed database context to '" + database + "'.");
        {
            Bytes body;
            // The new collation goes out as raw bytes behind a one-byte length, and the final 0 is
            // the length of an empty old value.
            body.u8(7).u8(static_cast<std::uint8_t>(kCollation.size())).raw(kCollation).u8(0);
            out.u8(kEnvChange).u16(static_cast<std::uint16_t>(body.size())).raw(body.str());
        }
        env_change(out, 2, "us_english", "");
        message_token(out, kInfo, 5703, 1, 0, "Changed language setting to us_english.");
        {
            Bytes body;
            body.u8(1).u8(0x74).u8(0x00).u8(0x00).u8(0x04); // interface T-SQL, TDS 7.4 (big-endian here)
            body.b_varchar("Microsoft SQL Server").u8(16).u8(0).u8(0x03).u8(0xE8);
            out.u8(kLoginAck).u16(static_cast<std::uint16_t>(body.size())).raw(body.str());
        }
        // The clamp must stay the same as in serve(), or the size announced here would differ from
        // the size the packets are cut to.
        const auto size = std::to_string(std::clamp<std::uint32_t>(login.packet_size, 512, 32767));
        env_change(out, 4, size, size);
        // The port is loaded once, so the value tested is the value sent even if the test changes
        // it meanwhile.
        if (const auto port = route_port_.load(); port != 0 && login.read_only_intent) {
            // Routing: protocol 0 (TCP), the port, the server's name; no old value.
            Bytes routing;
            routing.u8(0).u16(port).us_varchar("127.0.0.1");
            Bytes body;
            // Routing values have two-byte lengths, unlike the one-byte lengths of the other
            // changes; the last u16 is the empty old value.
            body.u8(20).u16(static_cast<std::uint16_t>(routing.size())).raw(routing.str()).u16(0);
            out.u8(kEnvChange).u16(static_cast<std::uint16_t>(body.size())).raw(body.str());
        }
        done(out, kDone, 0, 0);
        return out.str();
    }

    // Looks for each pattern as a plain, case-sensitive substring of the statement. A statement
    // that no rule covers gets an error carrying its text, so the gap shows up in the client's
    // message.
    Answer find(const Request& request) const {
        const std::lock_guard lock(mutex_);
        for (const auto& [pattern, answer] : rules_)
            if (request.text.find(pattern) != std::string::npos) return answer;
        return Failure{50000, "TDS test server: no scripted answer for: " + request.text};
    }

    static std::string reply_to(const Answer& answer, bool in_proc) {
        Bytes out;
        // A batch closes with one DONE. For an RPC a count of 3 becomes DONEINPROC (status 0x0011,
        // count 3), return status 0 and DONEPROC with status 0; a failure gives DONEINPROC 0x0003
        // and DONEPROC 0x0002, with no return status between them.
        const auto finish = [&](std::uint16_t status, std::uint64_t count, std::uint16_t command) {
            if (!in_proc) {
                done(out, kDone, status, count, command);
                return;
            }
            done(out, kDoneInProc, static_cast<std::uint16_t>(status | kDoneMore), count, command);
            if (!(status & kDoneError)) out.u8(kReturnStatus).u32(0);
            done(out, kDoneProc, static_cast<std::uint16_t>(status & kDoneError), 0, 0xE0);
        };
        if (const auto* rows = std::get_if<Rows>(&answer)) {
            write_colmetadata(out, rows->columns);
            for (const auto& row : rows->rows) {
                // The bitmap form is used only when the script asks for it and the row really
                // holds a null; other rows are written in the ordinary form.
                const bool has_null = std::ranges::any_of(row, [](const Cell& c) { return !c; });
                write_row(out, rows->columns, row, rows->null_bitmap && has_null);
            }
            finish(kDoneCount, rows->rows.size(), 0xC1);
        } else if (const auto* count = std::get_if<Count>(&answer)) {
            finish(kDoneCount, static_cast<std::uint64_t>(count->rows), 0xC4);
        } else if (const auto* failure = std::get_if<Failure>(&answer)) {
            // The error comes ahead of the informational message and the closing tokens, whose
            // error bit marks the statement as failed.
            message_token(out, kError, failure->number, failure->state, failure->severity, failure->message);
            message_token(out, kInfo, 3621, 0, 0, "The statement has been terminated.");
            finish(kDoneError, 0, 0);
        }
        return out.str();
    }

    std::atomic<unsigned short> route_port_{0};
    // Declared before the io_context: sessions destroyed with it still count themselves here.
    std::atomic<int> accepted_{0};
    std::atomic<int> closed_{0};
    mutable std::mutex closed_mutex_; // closed_ changes under it, for wait_for_closed
    mutable std::condition_variable closed_changed_;
    std::set<tcp::socket*> open_; // sessions' sockets, used on the server's thread only
    // Guards the rules and the three records below; account_ and mode_ are const and need no lock.
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Answer>> rules_;
    std::vector<Request> requests_;
    std::vector<Login> logins_;
    std::vector<std::string> messages_;
    const Account account_;
    const Mode mode_;

    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::thread thread_;
};

Server::Server(Account account, Mode mode) : impl_(std::make_unique<Impl>(std::move(account), mode)) {}
// Defined here, where Impl is a complete type, as unique_ptr needs in order to delete it.
Server::~Server() = default;
unsigned short Server::port() const {
    return impl_->port();
}
void Server::answer(std::string pattern, Answer answer) {
    impl_->answer(std::move(pattern), std::move(answer));
}
std::vector<Request> Server::requests() const {
    return impl_->requests();
}
std::vector<Login> Server::logins() const {
    return impl_->logins();
}
std::vector<std::string> Server::messages() const {
    return impl_->messages();
}
int Server::connections() const {
    return impl_->connections();
}
int Server::closed_connections() const {
    return impl_->closed_connections();
}
bool Server::wait_for_closed(int count, std::chrono::milliseconds limit) const {
    return impl_->wait_for_closed(count, limit);
}
void Server::drop_connections() {
    impl_->drop_connections();
}
void Server::route_read_only(unsigned short port) {
    impl_->route_read_only(port);
}

// ---- The Browser ----

BrowserPortLock::BrowserPortLock() {
    // UDP port 1434 is fixed, so two test processes cannot both bind it; a lock on a shared file
    // makes them take turns.
    fd_ = ::open("/tmp/zorvel-1434.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw std::runtime_error("cannot open /tmp/zorvel-1434.lock");
    // Blocks until the present holder lets go. A signal can interrupt the wait, in which case it
    // is simply tried again.
    while (::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR) throw std::runtime_error("cannot lock /tmp/zorvel-1434.lock");
}

BrowserPortLock::~BrowserPortLock() {
    ::close(fd_); // releases the lock
}

// Answers lookups of instance names over UDP, one datagram at a time on its own thread. The
// instances and the recorded requests are shared with the test's thread under mutex_.
class Browser::Impl {
public:
    Impl() : socket_(io_) {
        namespace asio = boost::asio;
        using asio::ip::udp;
        const udp::endpoint here(asio::ip::make_address("127.0.0.1"), 1434);
        boost::system::error_code error;
        socket_.open(udp::v4(), error);
        // Bound only if the open succeeded, so the first error is the one reported.
        if (!error) socket_.bind(here, error);
        if (error)
            throw std::runtime_error("the scripted Browser cannot bind UDP 127.0.0.1:1434: " +
                                     error.message());
        // Started before the thread, since run() would return at once with nothing to wait for.
        receive();
        thread_ = std::thread([this] { io_.run(); });
    }

    ~Impl() {
        io_.stop();
        thread_.join();
    }

    void add_instance(std::string name, unsigned short port) {
        const std::lock_guard lock(mutex_);
        instances_.emplace_back(std::move(name), port);
    }

    std::vector<std::string> requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    // Keeps a single receive pending. The next one starts after answer() returns, because both use
    // the same buffer_ and sender_. An error ends the chain.
    void receive() {
        socket_.async_receive_from(boost::asio::buffer(buffer_), sender_,
                                   [this](const boost::system::error_code& error, std::size_t length) {
                                       if (error) return;
                                       answer(std::string_view(buffer_.data(), length));
                                       receive();
                                   });
    }

    void answer(std::string_view datagram) {
        std::string reply;
        {
            const std::lock_guard lock(mutex_);
            // Anything but an instance lookup is recorded by its first byte, or as -1 when empty,
            // and gets no reply.
            if (datagram.empty() || datagram[0] != 0x04) {
                requests_.push_back("OTHER " + std::to_string(datagram.empty() ? -1 : datagram[0]));
                return;
            }
            std::string_view name = datagram.substr(1);
            // The name normally ends in a NUL, which must go before the comparison; a name without
            // one is taken whole.
            if (const auto nul = name.find('\0'); nul != std::string_view::npos) name = name.substr(0, nul);
            requests_.push_back("CLNT_UCAST_INST " + std::string(name));
            for (const auto& [known, port] : instances_) {
                if (!equals_ignoring_case(known, name)) continue;
                // The reply is a list of names and values split by semicolons; the client takes
                // the port from the value after "tcp".
                const std::string text = "ServerName;" + std::string(kServerName) + ";InstanceName;" + known +
                                         ";IsClustered;No;Version;16.0.1000.6;tcp;" + std::to_string(port) +
                                         ";;";
                Bytes out;
                // The length counts the text alone, without the three bytes in front of it.
                out.u8(0x05).u16(static_cast<std::uint16_t>(text.size())).raw(text);
                // The loop runs on, so if a name was added twice the later port is the one sent.
                reply = out.str();
            }
        }
        if (reply.empty()) return; // an unknown name: no answer at all
        boost::system::error_code ignored;
        // Sent outside the lock; sender_ still holds this datagram's origin because no new receive
        // has been started.
        socket_.send_to(boost::asio::buffer(reply), sender_, 0, ignored);
    }

    boost::asio::io_context io_;
    boost::asio::ip::udp::socket socket_;
    std::array<char, 2048> buffer_{};
    boost::asio::ip::udp::endpoint sender_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, unsigned short>> instances_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

Browser::Browser() : impl_(std::make_unique<Impl>()) {}
Browser::~Browser() = default;
void Browser::add_instance(std::string name, unsigned short port) {
    impl_->add_instance(std::move(name), port);
}
std::vector<std::string> Browser::requests() const {
    return impl_->requests();
}

} // namespace tds
