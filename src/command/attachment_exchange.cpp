/*
 * Supplies the steps an attachment exchange is put together from: timed reads, writes that
 * continue or end the exchange, the wait for a writer slot and the receipt of an upload's bytes. A
 * refusal writes its answer and then goes back to reading requests, while fail and broken_off log
 * and close the socket. Each step takes its continuation as a function and keeps it in the pending
 * handler, so the exchange moves on only when that handler runs.
 */
#include "command/attachment_exchange.ipp"

#include "command/command.h"
#include "command/command_frame.h"
#include "core/bounded_lines.h"
#include "core/entity.h"
#include "core/exception.h"
#include "core/global_entity.h"
#include "core/log.h"
#include "core/log_format.h"
#include "db/table/file_reference_table.h"
#include "message/data_factory.h"
#include "net/endpoint_text.h"
#include "net/file_upload_task.h"
#include "net/async_socket_state.h"
#include "net/pqc_socket.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/steady_timer.hpp>

namespace tav {
namespace exchange {

// The transfer is handed to the caller and not kept here, so the caller must hold it for as long
// as the session should count as busy.
std::shared_ptr<content_store::transfer> mark_busy(const command_call& call, content_store& store)
{
    return store.begin_transfer(call.socket()->session_id);
}

void read_frame(const command_call& call,
                std::function<void(const boost::system::error_code&, std::string_view)> done)
{
    const auto& socket = call.socket();
    // Bounded: a client that stops sending ends the exchange, and frees the digest's slot.
    socket->time_limit = call.store().step_time_limit.load();
    socket->read([socket, done = std::move(done)](const boost::system::error_code& ec, std::string_view frame) {
        done(ec, frame);
    });
}

// Exactly one path follows the write: `then` after success, or broken_off after an error, in which
// case `then` is dropped. The handler holds `bytes` so that the buffer outlives the asynchronous
// write.
void write_then(const std::shared_ptr<command_call>& call, const char* command_name,
                std::shared_ptr<std::string> bytes, std::function<void()> then)
{
    const auto& socket = call->socket();
    socket->write(bytes, [call, command_name, bytes, then = std::move(then)](const boost::system::error_code& ec,
                                                                             std::size_t) {
        if (ec)
            broken_off(*call, command_name, ec.message());
        else
            then();
    });
}

void refuse(const std::shared_ptr<command_call>& call, const char* command_name, data_status status,
            std::shared_ptr<std::string> bytes, bool clients_conflict)
{
    // Logged before the write, so the refusal is on record even if the client never receives the
    // answer.
    frame::log_refusal(status, command_name, *call, clients_conflict);
    write_then(call, command_name, std::move(bytes), [socket = call->socket()] { command::async_read(socket); });
}

void refuse_busy_writer(const std::shared_ptr<command_call>& call, const char* command_name,
                        std::shared_ptr<std::string> bytes)
{
    frame::log_in_command(log_level::warning, "Writer slot wait ran out", command_name, *call);
    // The next request is read only once the answer is written, which keeps a single operation at
    // a time on the socket.
    write_then(call, command_name, std::move(bytes), [socket = call->socket()] { command::async_read(socket); });
}

bool past_size(const boost::system::error_code& ec)
{
    return ec == socket_error::invalid_size;
}

namespace {

// Shared by fail and caller_holds, so that a database outage fills one bound however the lines
// arise.
constexpr std::string_view holders_unread = "Database failures in attachment exchanges";

void log_ending(const command_call& call, const char* command_name, std::string_view what)
{
    log_format(log_level::error, "Attachment exchange of %s ended: %s (%s, %s)", command_name, std::string(what),
               log_escaped(call.user_name()), endpoint_text(*call.socket()));
}

} // namespace

// Does not consult log_admit itself: the line is bounded only where a bounded_lines is in scope,
// as in the overload for exceptions.
void fail(const command_call& call, const char* command_name, std::string_view what)
{
    log_ending(call, command_name, what);
    call.socket()->close();
}

void fail(const command_call& call, const char* command_name, const std::exception& failure)
{
    // While the database is out of reach every exchange that reads it fails so, and any client
    // may start one again: its lines are one bounded kind.
    const bounded_lines bounded(frame::is_database_failure(failure) ? holders_unread : std::string_view());
    // The line is logged inside this call, so `bounded` has to live until it returns.
    fail(call, command_name, failure.what());
}

void broken_off(const command_call& call, const char* command_name, std::string_view what)
{
    // The kind is made from the command's name alone, so the breaks of one command share a bound
    // whatever their cause. The socket is closed whether or not the line is admitted.
    if (log_admit(log_level::error, std::string("Attachment exchange of ") + command_name + " broken off"))
        log_ending(call, command_name, what);
    call.socket()->close();
}

// Turns whatever standard exception make_data throws into null, so a malformed frame reaches the
// caller as a value to test and not as an exception inside a read handler.
std::shared_ptr<data> read_message(std::string_view frame)
{
    try {
        return make_data(frame);
    } catch (const std::exception& e) {
        if (log_admit(log_level::error, "Attachment headers that do not unpack"))
            log_exception(log_level::error, e);
        return nullptr;
    }
}

// Calls `granted` on the connection's strand, with the slot or with null once the step limit has
// passed. Call it on that strand: a slot freed meanwhile by another thread is then posted behind
// this function, so its cancel finds the timer already armed.
void await_writer(const std::shared_ptr<command_call>& call, const std::string& digest,
                  std::function<void(std::shared_ptr<content_store::writer>)> granted)
{
    struct wait
    {
        explicit wait(async_socket::state& socket) : timer(socket.executor) {}
        boost::asio::steady_timer timer;
        // Strand only: the slot came, or the wait was given up.
        bool settled = false;
    };
    const auto& socket = call->socket();
    auto& strand = socket->get_state().strand;
    const auto store = call->shared_store();
    const std::uint64_t user_id = call->requester_id();
    auto waiting = std::make_shared<wait>(socket->get_state());
    // Both the slot callback and the timer handler may have to call `granted`, so they share one
    // copy.
    auto handed = std::make_shared<decltype(granted)>(std::move(granted));
    const std::uint64_t ticket = store->acquire_writer(
        digest, user_id, [socket, waiting, handed](std::shared_ptr<content_store::writer> slot) {
            // Run on the thread that freed the slot: on to the connection's strand.
            socket->post([waiting, handed, slot = std::move(slot)] {
                waiting->settled = true;
                waiting->timer.cancel();
                (*handed)(slot);
            });
        });
    // Without a ticket there is no place in the line to abandon, so no timer is needed.
    if (ticket == 0)
        return;
    waiting->timer.expires_after(store->step_time_limit.load());
    waiting->timer.async_wait(boost::asio::bind_executor(
        strand, [store, digest, user_id, ticket, waiting, handed](const boost::system::error_code& ec) {
            // Cancelling cannot recall a timer handler that is already queued, and that one
            // arrives without an error; `settled` stops it. If the limit passes just after a slot
            // was granted but before its post has run, `settled` is still false, abandon then
            // answers false, and the posted handler delivers the slot.
            if (ec || waiting->settled)
                return;
            // Out of the line, or the slot is already posted to this strand.
            if (!store->abandon(digest, user_id, ticket))
                return;
            waiting->settled = true;
            (*handed)(nullptr);
        }));
}

bool caller_holds(const command_call& call, std::string_view digest, std::uint64_t room_id)
{
    const bounded_lines reading(holders_unread);
    return hash_is_held(digest, call.requester_id(), room_id);
}

} // namespace exchange

namespace detail {

// Writes into the file `partial` from `offset` on. `done` is given the task's hash even when the
// error code is set, so it must look at the code first.
void receive_upload(const command_call& call, const std::string& partial, std::uint64_t offset,
                    std::uint64_t size,
                    std::function<void(const boost::system::error_code&, const std::string&)> done)
{
    auto task = std::make_shared<file_upload_task>();
    task->path = partial;
    task->position = offset;
    task->size = size;
    task->socket = call.socket();
    task->open();
    task->socket->time_limit = call.store().step_time_limit.load();
    // The handler holds the task, whose hash is read only when the run has ended.
    task->run([task, done = std::move(done)](const boost::system::error_code& ec) { done(ec, task->hash); });
}

} // namespace detail
} // namespace tav
