// What the server, the front and the handlers know of a request's handling beside its answer: where it
// runs, how it declined, which route answered it and for which named client, and where a large body's
// storage comes from. None of it goes on the wire; the dispatcher, the metrics and the access log read it.
//
// The session makes one for each time a request is handled (Server::Impl::new_handling) and hands it, with
// the response, to the front, its steps and the handler; the answer then travels with it to be written.
#pragma once

#include "http/body_buffers.h"
#include "http/message.h"
#include "timing/clock.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace http {

// Why a handler declined: it cannot answer without waiting now (no connection at hand, a lock held), or its
// work takes longer than the deadline allows, as it would again next time.
enum class Decline { no, not_now, too_slow };

struct Handling {
    // Set when a handler that rarely waits is tried on the connection's own I/O thread: it finishes by
    // then, or declines (and is run once more, on the worker pool, with a fresh response).
    std::optional<timing::Deadline> deadline;
    // Set whenever the request is handled on the connection's I/O thread (with or without a deadline):
    // nothing may wait there, so a step that would (a password's slow hash) declines with not_now and the
    // request runs again on the worker pool.
    bool on_io_thread = false;
    // Set by a server that checks the logins needing the slow hash in a lane of their own: a step that
    // would compute one leaves it with the request (Request::defer_login) and declines with not_now,
    // wherever the request is handled.
    bool login_lane = false;

    Decline declined = Decline::no;
    void decline(Decline why) { declined = why; }

    // The path the answer was given for, as an index in Router::paths(); -1 when no route matched.
    int route = -1;
    // The named client (a settings [Client ...] section) the request was authenticated as, for the access
    // log; empty for ApiUser and for requests not authenticated.
    std::string user;
    // Set by the authentication step for a named client: whether its rights allow `method` on the route
    // registered as `route_path` ("GET", "/bancos"), for a handler that answers for more than its own
    // route. Empty: every right (ApiUser, or no authentication).
    std::function<bool(std::string_view method, std::string_view route_path)> allows;

    // Where a large body's storage may come from (set by the server); see body_buffers.h.
    BodyBuffers* buffers = nullptr;
    // An empty string with room for `bytes`, for a body about to be written.
    std::string body_buffer(std::size_t bytes) const {
        if (buffers != nullptr) return buffers->take(bytes);
        std::string fresh;
        fresh.reserve(bytes);
        return fresh;
    }
};

// An answer as the session writes it: the message, and what its handling learnt.
struct Answer {
    Response response;
    Handling handling;
};

} // namespace http
