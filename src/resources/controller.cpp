// The handlers shared by every resource; see controller.h.
//
// Each handler that touches the database leases its own connection and hands it back on every path; the
// result set is released before the model that holds its connection. A list whose pooled connection
// proves dead before any row was read runs once more on a fresh connection; a delete never runs twice.
// A list is first tried on the connection's I/O thread under a deadline (list_briefly), where it runs
// only if it needs no wait; most lists are answered there in a fraction of a millisecond.
#include "resources/controller.h"

#include "resources/continuation.h"
#include "resources/integer.h"
#include "resources/model.h"
#include "resources/options.h"
#include "resources/texts.h"
#include "text/trim.h"
#include "json/row_encoder.h"
#include "json/writer.h"

#include <boost/beast/core/string.hpp>
#include <boost/json/parse.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace resources {
namespace {

// The cause of a database failure as the log shows it: the database's message and its codes.
std::string cause(const db::Error& e) {
    std::string text = e.what();
    if (!e.sqlstate.empty() || e.native != 0) {
        text += " (SQLSTATE ";
        text += e.sqlstate.empty() ? "-" : e.sqlstate;
        text += ", native " + std::to_string(e.native) + ")";
    }
    return text;
}

// A text answer in plain text.
void send_plain(http::Response& response, int status, std::string_view text) {
    response.status = status;
    response.send_bytes(std::string(text), http::texts::kContentTypePlain);
}

bool is_json_body(const http::Request& request) {
    auto type = request.header("Content-Type");
    type = text::trim(type.substr(0, type.find(';')), " \t");
    return boost::beast::iequals(type, "application/json");
}

} // namespace

ListRunner::ListRunner(const Resource& resource, ConnectionSource connect, const logging::Logger& log)
    : resource_(resource), connect_(std::move(connect)), log_(log) {}

std::unique_ptr<Model> ListRunner::create_model(const http::Request& request, http::Response& response,
                                                db::Intent work, db::Reuse reuse) const {
    try {
        return std::make_unique<Model>(resource_, connect_(reuse, work));
    } catch (const db::Error& e) {
        connect_failed(request, response, cause(e));
    } catch (const std::exception& e) { // the settings could not be read
        connect_failed(request, response, e.what());
    }
    return nullptr;
}

void ListRunner::connect_failed(const http::Request& request, http::Response& response,
                                const std::string& why) const {
    log_.error(request.method() + " " + std::string(resource_.path) +
               ": cannot connect to the database: " + why);
    response.send(500, texts::kConnectionFailed);
}

void ListRunner::run(const http::Request& request, const http::QueryDict& filters, const ListOptions& options,
                     http::Response& response, http::Handling& handling, const Answer& answer) const {
    if (handling.deadline) return run_briefly(filters, options, response, handling, answer);
    auto model = create_model(request, response, db::Intent::read_only);
    if (!model) return;
    ResultSet result;
    try {
        result = model->list(filters, options);
    } catch (const BadOption& e) {
        return answer.refused(e, response);
    } catch (const db::Error& e) {
        if (!model->lost_pooled_connection(e)) return fail_list(e, request, response);
        log_.warning("list of " + std::string(resource_.name) +
                     ": the pooled connection was lost, trying a new one: " + cause(e));
        model.reset(); // hands the dead connection back, to be closed
        model = create_model(request, response, db::Intent::read_only, db::Reuse::fresh);
        if (!model) return;
        try {
            result = model->list(filters, options);
        } catch (const db::Error& again) {
            return fail_list(again, request, response);
        }
    }
    // Rows were read: a failure now is not tried again.
    answer.rows(result, response);
}

// The list tried on the connection's own thread, by handling.deadline. It runs only where nothing can
// wait: on an idle pooled connection whose statements stop at the deadline and do not wait for locks.
// Otherwise, and on any database failure, it declines, and run() goes again on the worker pool, where
// failures are retried, logged and answered.
void ListRunner::run_briefly(const http::QueryDict& filters, const ListOptions& options,
                             http::Response& response, http::Handling& handling, const Answer& answer) const {
    using Decline = http::Decline;
    db::Lease lease;
    try {
        lease = connect_(db::Reuse::idle_only, db::Intent::read_only);
    } catch (const std::exception&) {
        return handling.decline(Decline::not_now); // the settings cannot be read, say
    }
    if (!lease) return handling.decline(Decline::not_now);
    if (!lease.limit_time(*handling.deadline)) return handling.decline(Decline::too_slow);
    Model model(resource_, std::move(lease));
    try {
        answer.rows(model.list(filters, options), response);
    } catch (const BadOption& e) {
        answer.refused(e, response);
    } catch (const db::Error& e) {
        handling.decline(e.kind == db::ErrorKind::timed_out ? Decline::too_slow : Decline::not_now);
    }
}

std::optional<ListRunner::Written> ListRunner::write_rows(const http::Request& request,
                                                          const ResultSet& result, json::Format format,
                                                          std::string& body, http::Response& response) const {
    Written written;
    try {
        if (result.page_rows) {
            std::function<void(db::Statement&)> last_row;
            if (!result.order_columns.empty())
                last_row = [&](db::Statement& row) {
                    written.token = continuation_token(row, result.order, result.order_columns);
                };
            written.more = json::encode_rows(*result.rows, body, static_cast<std::size_t>(*result.page_rows),
                                             format, last_row);
        } else {
            json::encode_rows(*result.rows, body, format);
        }
    } catch (const text::EncodingError& e) {
        log_.error("list of " + std::string(resource_.name) + " failed: " + e.what());
        http::send_error_page(request, response, e.what());
        return std::nullopt;
    }
    return written;
}

// A list that failed: logged with its cause, answered with the error page.
void ListRunner::fail_list(const db::Error& e, const http::Request& request, http::Response& response) const {
    log_.error("list of " + std::string(resource_.name) + " failed: " + cause(e));
    http::send_error_page(request, response, texts::kListFailed);
}

std::string next_target(std::string_view target, const ResultSet& result,
                        const ListRunner::Written& written) {
    return written.token.empty() ? next_page_target(target, result.page_offset + *result.page_rows)
                                 : continued_target(target, written.token);
}

namespace {

struct Handlers {
    Handlers(const Resource& r, ConnectionSource c, const logging::Logger& l, bool w)
        : resource(r), runner(r, std::move(c), l), log(l), writable(w) {}

    const Resource& resource;
    ListRunner runner;
    const logging::Logger& log;
    const bool writable;
    // When the warning that a POST (0) or PUT (1) was discarded was last written, in the steady clock's
    // ticks; 0 for never.
    mutable std::array<std::atomic<std::int64_t>, 2> last_discard_warning{};
    // The size of the last list answer: the next one usually has about the same, and room reserved for
    // it at once spares a large answer its regrowth copies.
    mutable std::atomic<std::size_t> last_list_size{0};

    void list(const http::Request& request, http::Response& response, http::Handling& handling) const {
        // A malformed query fails here, before any connection, and the front answers it.
        const auto& query = request.query();
        ListOptions options;
        try {
            const auto question = request.target().find('?');
            options = read_options(query, question == std::string::npos
                                              ? std::string_view()
                                              : std::string_view(request.target()).substr(question + 1));
        } catch (const BadOption& e) {
            return refuse(e, response);
        }
        runner.run(request, query, options, response, handling,
                   {[&](const ResultSet& result, http::Response& answer) {
                        answer_rows(request, options, result, answer, handling);
                    },
                    refuse});
    }

    // 404 for no row, else the rows as JSON. A page of a list (result.page_rows) tells the next page's
    // address when there is one (RFC 8288), and with $count the number of rows of all pages. A client that
    // asks for CSV gets the same rows as CSV, written from the rows as the JSON is.
    void answer_rows(const http::Request& request, const ListOptions& options, const ResultSet& result,
                     http::Response& response, const http::Handling& handling) const {
        if (result.empty) {
            response.send(404, texts::kNoRecords);
            return;
        }
        const bool csv = options.csv.value_or(accepts_csv(request.header("Accept")));
        const auto format = csv ? json::Format::csv : json::Format::json;
        const auto expected = last_list_size.load(std::memory_order_relaxed);
        std::string body = handling.body_buffer(expected + expected / 8);
        const auto written = runner.write_rows(request, result, format, body, response);
        if (!written) return;
        last_list_size.store(body.size(), std::memory_order_relaxed);
        if (result.total)
            response.add_header(std::string(texts::kTotalCountHeader), std::to_string(*result.total));
        if (written->more)
            response.add_header(std::string(texts::kLinkHeader),
                                "<" + next_target(request.target(), result, *written) + ">; rel=\"next\"");
        if (csv) {
            response.add_header("Content-Disposition",
                                "attachment; filename=\"" + std::string(resource.path.substr(1)) + ".csv\"");
            response.send_bytes(std::move(body), http::texts::kContentTypeCsv);
            return;
        }
        response.send_json(std::move(body));
    }

    // A 400 for a list option written wrongly, in plain text.
    static void refuse(const BadOption& e, http::Response& response) {
        response.status = 400;
        response.send_bytes(e.what(), http::texts::kContentTypePlain);
    }

    std::unique_ptr<Model> create_model(const http::Request& request, http::Response& response,
                                        db::Intent work) const {
        return runner.create_model(request, response, work);
    }

    // The path's key, or the 400 conversion answer and nothing.
    static std::optional<std::int32_t> path_key(const http::Request& request, http::Response& response) {
        const auto given = request.param("Id");
        try {
            return to_integer(given);
        } catch (const text::EncodingError&) {
            // An HTML answer: the key, which the client chose, is escaped; ordinary keys keep their bytes.
            std::string escaped;
            http::append_escaped_html(escaped, given);
            response.send(400, conversion_message(escaped));
            return std::nullopt;
        }
    }

    void remove(const http::Request& request, http::Response& response,
                const http::Handling& handling) const {
        auto model = create_model(request, response, db::Intent::read_write);
        if (!model) return;
        std::int32_t key = 0;
        if (!resource.key.empty()) {
            const auto given = path_key(request, response);
            if (!given) return;
            key = *given;
        }
        const auto precondition =
            writable ? read_if_match(request.header(texts::kIfMatchHeader)) : Precondition{};
        try {
            if (precondition.given) {
                if (model->remove(key, precondition).outcome != Outcome::done)
                    return send_plain(response, 412, texts::kStale);
            } else {
                model->remove(key);
            }
            if (writable) audit(request, handling, key);
        } catch (const db::Error& e) {
            log.warning("delete from " + std::string(resource.name) + " refused: " + cause(e));
            response.send(400, std::string(texts::kDeleteError) + std::string(resource.name) +
                                   std::string(texts::kDeleteErrorEnd) + e.what());
            return;
        }
        std::string body;
        json::Writer writer(body);
        writer.begin_object();
        writer.key(resource.key);
        writer.string(std::to_string(key));
        writer.end_object();
        response.send_json(std::move(body));
    }

    // POST or PUT where the resource takes no writes: nothing is stored and the answer is the front's to a
    // handler that sets nothing; the log says so, at most once a minute per route.
    void discard(const http::Request& request) const {
        auto& last = last_discard_warning[request.method() == "POST" ? 0 : 1];
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        const auto minute =
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::minutes(1)).count();
        auto before = last.load(std::memory_order_relaxed);
        if (before != 0 && now - before < minute) return;
        if (!last.compare_exchange_strong(before, now, std::memory_order_relaxed)) return;
        log.warning(request.method() + " " +
                    (request.method() == "POST" ? std::string(resource.path)
                                                : http::with_parameter(resource.path, "id")) +
                    ": the write was discarded; the resource takes writes when the settings key " +
                    std::string(texts::kWritableKey) + " lists it");
    }

    // Who wrote which row, never with what.
    void audit(const http::Request& request, const http::Handling& handling, std::int64_t key) const {
        log.info("write: " + std::string(request.client()) + " " +
                 (handling.user.empty() ? "ApiUser" : handling.user) + " " + request.method() + " " +
                 std::string(resource.path) + " key " + std::to_string(key));
    }

    static void answer_row(http::Response& response, const StoredRow& row, int status) {
        response.status = status;
        response.add_header(std::string(texts::kETagHeader), row.tag);
        response.send_json(row.object);
    }

    // A database failure of a write: a refusal (a key, a foreign key, a check, a conversion) 409 with the
    // database's sentence; anything else (a lost link, a busy database) as a list's, the error page.
    void write_failed(const http::Request& request, const db::Error& e, http::Response& response) const {
        if (e.kind != db::ErrorKind::refused && e.kind != db::ErrorKind::unknown_column) {
            log.error(request.method() + " " + std::string(resource.path) + " failed: " + cause(e));
            return http::send_error_page(request, response, texts::kWriteFailed);
        }
        log.warning(request.method() + " " + std::string(resource.path) + " refused: " + cause(e));
        send_plain(response, 409, e.what());
    }

    void write(const http::Request& request, http::Response& response, const http::Handling& handling,
               WriteKind kind) const {
        if (!is_json_body(request)) return send_plain(response, 415, texts::kJsonRequired);
        boost::system::error_code error;
        auto body = boost::json::parse(request.body(), error);
        if (error || !body.is_object()) return send_plain(response, 400, texts::kBodyNotObject);
        std::optional<std::int32_t> key;
        if (kind != WriteKind::insert && !(key = path_key(request, response))) return;
        auto model = create_model(request, response, db::Intent::read_write);
        if (!model) return;
        try {
            if (kind == WriteKind::insert) {
                const auto row = model->insert(body.as_object());
                audit(request, handling, row.key);
                response.add_header(std::string(texts::kLocationHeader),
                                    std::string(resource.path) + "/" + std::to_string(row.key));
                return answer_row(response, row, 201);
            }
            const auto result = model->update(*key, body.as_object(), kind,
                                              read_if_match(request.header(texts::kIfMatchHeader)));
            if (result.outcome == Outcome::no_row) return response.send(404, texts::kNoRecords);
            if (result.outcome == Outcome::stale) return send_plain(response, 412, texts::kStale);
            audit(request, handling, *key);
            answer_row(response, result.row, 200);
        } catch (const BadWrite& e) {
            send_plain(response, 400, e.what());
        } catch (const db::Error& e) {
            write_failed(request, e, response);
        }
    }

    void read(const http::Request& request, http::Response& response) const {
        const auto key = path_key(request, response);
        if (!key) return;
        // A client reads before it edits: from the database the write goes to.
        auto model = create_model(request, response, db::Intent::read_write);
        if (!model) return;
        try {
            const auto row = model->read(*key);
            if (!row) return response.send(404, texts::kNoRecords);
            answer_row(response, *row, 200);
        } catch (const db::Error& e) {
            runner.fail_list(e, request, response);
        }
    }
};

} // namespace

std::span<const ResourceRoute> resource_routes() {
    static constexpr ResourceRoute routes[] = {
        {"GET", false, Operation::list},      {"POST", false, Operation::insert},
        {"PUT", true, Operation::update},     {"DELETE", true, Operation::remove},
        {"GET", true, Operation::read, true}, {"PATCH", true, Operation::patch, true}};
    return routes;
}

bool can_write(const Resource& resource) {
    return !resource.key.empty() && resource.view == nullptr;
}

std::string route_path(const Resource& resource, const ResourceRoute& route) {
    return route.keyed ? http::with_parameter(resource.path, "id") : std::string(resource.path);
}

void register_routes(http::Router& router, const Resource& resource, ConnectionSource connect,
                     const logging::Logger& log, bool writable) {
    writable = writable && can_write(resource);
    const auto handlers = std::make_shared<const Handlers>(resource, std::move(connect), log, writable);
    const auto writing = [&router, handlers](const std::string& method, const std::string& path,
                                             WriteKind kind) {
        router.add(
            method, path,
            [handlers, kind](const http::Request& request, http::Response& response,
                             http::Handling& handling) {
                handlers->write(request, response, handling, kind);
            },
            http::Blocking::yes);
    };
    for (const auto& route : resource_routes()) {
        if (route.writes_only && !writable) continue;
        const auto path = route_path(resource, route);
        switch (route.operation) {
        case Operation::list:
            router.add(
                route.method, path,
                [handlers](const http::Request& request, http::Response& response, http::Handling& handling) {
                    handlers->list(request, response, handling);
                },
                http::Blocking::rarely);
            break;
        case Operation::insert:
        case Operation::update:
            if (writable) {
                writing(std::string(route.method), path,
                        route.operation == Operation::insert ? WriteKind::insert : WriteKind::replace);
                break;
            }
            router.add(route.method, path, [handlers](const http::Request& request, http::Response&) {
                handlers->discard(request);
            });
            break;
        case Operation::patch:
            writing(std::string(route.method), path, WriteKind::patch);
            break;
        case Operation::read:
            router.add(
                route.method, path,
                [handlers](const http::Request& request, http::Response& response) {
                    handlers->read(request, response);
                },
                http::Blocking::yes);
            break;
        case Operation::remove:
            router.add(
                route.method, path,
                [handlers](const http::Request& request, http::Response& response, http::Handling& handling) {
                    handlers->remove(request, response, handling);
                },
                http::Blocking::yes);
            break;
        }
    }
}

} // namespace resources
