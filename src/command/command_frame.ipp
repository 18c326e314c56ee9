// The bodies of the command frame; included only by the .cpp of a command, which instantiates
// its own frame. See command_frame.h for the contract.
#pragma once

#include "command/command_frame.h"
#include "core/bounded_lines.h"
#include "core/log.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_exception.h"
#include "db/sql_factory.h"
#include "db/sql_failure_log.h"
#include "db/sql_lock_wait_left.h"
#include "db/sql_snapshot.h"
#include "db/sql_transaction.h"
#include "message/data_notify.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <type_traits>
#include <utility>

namespace tav {

template <class Derived, class Request, class Response, class State>
void command_frame<Derived, Request, Response, State>::execute(const std::shared_ptr<entity>& user,
                                                               const std::shared_ptr<pqc_socket>& socket,
                                                               const std::shared_ptr<Request>& request) const
{
    static_assert(std::is_same_v<std::remove_cv_t<decltype(Derived::settings)>, command_settings>,
                  "a command declares `static constexpr command_settings settings{...}`");
    static_assert(!requires { Derived::work; } && !requires { Derived::transaction; } &&
                      !requires { Derived::dispatch; } && !requires { Derived::required_permission; } &&
                      !requires { Derived::attachment_header; },
                  "frame settings go in `settings`, where a misspelt one does not compile");
    constexpr command_settings settings = Derived::settings;
    // An `apply` the frame never calls, or a change that would commit nothing.
    constexpr bool own_apply = !std::is_same_v<decltype(&Derived::apply), decltype(&command_frame::apply)>;
    static_assert(own_apply == (settings.work != command_work::read),
                  "a change command declares `apply`, and only a change command does");
    static_assert(settings.work != command_work::read || (!settings.transaction && !settings.dispatch),
                  "transaction and dispatch are settings of a change");

    // The lines the database writes as its work fails (its message, the statement) count among
    // the command's database failures, as do the failure's own lines: while the database is out
    // of reach every request writes them, and any client may ask again.
    static const std::string failures = frame::database_failure_kind(name);
    const auto in_database = [&](auto&& work) {
        const bounded_lines failing(failures);
        return work();
    };
    std::shared_ptr<context> call;
    try {
        call = std::make_shared<context>(user, socket, request);
        // The ask for the right reads the roles: its failure is one of the command's too.
        const verdict checked = in_database([&] {
            return settings.required_permission != 0 && !call->allowed(settings.required_permission)
                       ? verdict::refuse(data_status::invalid_access)
                       : self().check(*call);
        });
        if (checked.refused()) {
            call->release_lease();
            refuse(*call, checked.status(), checked.clients_conflict());
            return;
        }
        if (checked.answers_now()) {
            call->release_lease();
            answer(*call);
            return;
        }
        if constexpr (settings.work == command_work::read) {
            in_database([&] { self().read(*call); });
            call->release_lease();
            answer(*call);
            frame::run_answered_hook(name);
            finish(call);
        } else {
            call->release_lease();
            frame::run_checked_hook(name);
            if (takes_over(*call)) {
                take_over(call, [user, call] {
                    frame::run_on_server_strand(
                        user,
                        [call, queued = std::chrono::steady_clock::now(), held = frame::lock_held()] {
                            Derived().change_task(call, queued, held);
                        },
                        settings.dispatch);
                });
                return;
            }
            frame::run_on_server_strand(
                user,
                [call, queued = std::chrono::steady_clock::now(), held = frame::lock_held()] {
                    Derived().change_task(call, queued, held);
                },
                settings.dispatch);
        }
    } catch (const std::exception& e) {
        const bounded_lines failing(frame::is_database_failure(e) ? std::string_view(failures) : std::string_view());
        log_exception(log_level::error, e);
        if (call) {
            call->release_lease();
            if (!call->answered())
                refuse(*call, data_status::exception);
        }
    }
}

template <class Derived, class Request, class Response, class State>
bool command_frame<Derived, Request, Response, State>::takes_over([[maybe_unused]] context& call) const
{
    if constexpr (!requires { typename Derived::post_attachments; })
        return false;
    else if constexpr (std::is_same_v<Request, typename Derived::post_attachments::header_type>)
        return true;
    else
        return call.request->files != 0;
}

template <class Derived, class Request, class Response, class State>
void command_frame<Derived, Request, Response, State>::take_over(
    [[maybe_unused]] const std::shared_ptr<context>& call, [[maybe_unused]] std::function<void()> resume) const
{
    if constexpr (requires { typename Derived::post_attachments; }) {
        using header = typename Derived::post_attachments::header_type;
        Derived::post_attachments::start_for_post(
            call, name, std::move(resume), Derived::settings.attachment_header,
            [call] { Derived().attachment_accepted(*call); },
            [call](const header& given) { return Derived().attachment_belongs(*call, given); });
    }
}

template <class Derived, class Request, class Response, class State>
void command_frame<Derived, Request, Response, State>::change_task(const std::shared_ptr<context>& call,
                                                                  std::chrono::steady_clock::time_point queued,
                                                                  std::chrono::steady_clock::duration held) const
{
    static const std::string failures = frame::database_failure_kind(name);
    const auto began = std::chrono::steady_clock::now();
    bool committed = false;
    // The change took the write lock (it began its transaction, or a statement wrote): until
    // then, whoever queued behind it waited for no one else's. One that wrote nothing (refused
    // after its reads) shows nothing of the lock.
    bool held_lock = false;
    // When it took the lock: as it began, or as its last wait for another connection's lock
    // ended. Only the time it held the lock is given back to the changes queued behind it, not
    // its own wait, which a lock freed for a moment may end.
    auto held_since = began;
    // Refused for another connection's lock once its wait ran out.
    bool lock_busy = false;
    verdict broke = verdict::proceed();
    std::string broken_key;
    try {
        const bounded_lines failing(failures);
        frame::run_change_hook(name);
        sql_connection_proxy lease;
        sql_snapshot::checkpoint_held_log(*lease.get());
        const auto written_before = lease->writes();
        // The time queued behind changes that never had the lock counts: while another process
        // holds it, each change is refused one wait after it came, not one more for each ahead
        // of it.
        const sql_lock_wait_left waits(lease.get(), frame::lock_wait_spent(queued, held), frame::lock_seen_held());
        std::shared_ptr<sql_transaction> open;
        if constexpr (Derived::settings.transaction) {
            // Begun holding the write lock: the change waits here for another writer, up to the
            // busy timeout, where a read before its first write would have lost that write at once.
            open = sql_create_transaction(lease.get());
            open->begin();
            held_lock = true;
            held_since = std::max(began, lease->lock_waited_until());
        }
        self().apply(*call, *lease.get());
        held_lock = held_lock || lease->writes() != written_before;
        held_since = std::max(began, lease->lock_waited_until());
        if (open) {
            frame::committing(name);
            open->commit();
        }
        committed = true;
    } catch (const std::exception& e) {
        // The transaction is rolled back by now, whatever the failure.
        broke = frame::broken_rule(e);
        broken_key = frame::broken_key(e);
        lock_busy = sql_busy(e);
        if (!broke.refused()) {
            log_failure(e, failures);
            call->response->status = data_status::exception;
        }
    }
    if (held_lock)
        frame::lock_wait_ended(held_since);
    if (lock_busy)
        frame::lock_wait_refused();
    if (broke.refused()) {
        // What the checks found went, or was taken, before the write: refused as they would
        // have refused it, with nothing of the change kept. The response, not a fresh one from
        // the request, which `apply` may have filled with ids the rollback took back.
        refuse_change(*call, broke, broken_key);
        answer(*call);
        return;
    }
    // Files stored for a change that wrote no row go when the call ends.
    if (committed && call->changed()) {
        call->keep_stored();
        // The committed rows name the accepted files now, so their claims end here, on the
        // strand. The attachment exchange shares them, and the last copy of its handlers may
        // go on an I/O thread long after this answer (after the client's next request, even):
        // a removal of the new rows meanwhile would find the files claimed and leave them,
        // named by no row.
        if constexpr (requires { call->state.accepted; }) {
            for (auto& accepted : *call->state.accepted) {
                accepted.file.release();
                accepted.image.release();
            }
        }
    }
    if (committed)
        frame::guarded(name, [&] { self().settle(*call); });
    answer(*call);
    if (!committed)
        return;
    frame::run_answered_hook(name);
    finish(call);
}

template <class Derived, class Request, class Response, class State>
void command_frame<Derived, Request, Response, State>::refuse_change(context& call, const verdict& refused,
                                                                    std::string_view broken_key)
{
    call.response->status = refused.status();
    call.set_changed(false);
    frame::log_refusal(refused.status(), name, call, refused.clients_conflict(), broken_key);
}

template <class Derived, class Request, class Response, class State>
bool command_frame<Derived, Request, Response, State>::ends_change(context& call, const verdict& outcome)
{
    if (outcome.refused()) {
        refuse_change(call, outcome);
        return true;
    }
    if (outcome.answers_now()) {
        call.set_changed(false);
        return true;
    }
    return false;
}

template <class Derived, class Request, class Response, class State>
void command_frame<Derived, Request, Response, State>::finish(const std::shared_ptr<context>& call) const
{
    frame::guarded(name, [&] {
        if (!call->changed())
            return;
        notice message = self().notify(*call);
        if (message.notify && message.to != notice::audience::none) {
            message.notify->user_id = call->requester_id();
            frame::deliver(std::move(message), call->user());
        }
    });
    frame::guarded(name, [&] { self().after(*call); });
}

template <class Derived, class Request, class Response, class State>
void command_frame<Derived, Request, Response, State>::answer(context& call)
{
    if (!call.claim_answer())
        return;
    std::string bytes;
    data_status instead = data_status::invalid_limit;
    try {
        bytes = call.response->serialize();
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
        instead = data_status::exception;
    }
    std::function<void()> follow = call.take_follow();
    if (bytes.empty() || !frame::fits_one_frame(bytes.size())) {
        // Every reader would refuse the frame: the client gets a small answer it can read.
        Response fresh(call.request);
        fresh.status = instead;
        bytes = fresh.serialize();
        follow = nullptr;
    }
    if (call.response->status != data_status::none)
        follow = nullptr;
    frame::write_answer(call.socket(), std::move(bytes), std::move(follow));
}

template <class Derived, class Request, class Response, class State>
void command_frame<Derived, Request, Response, State>::refuse(context& call, data_status status,
                                                             bool clients_conflict)
{
    if (!call.claim_answer())
        return;
    // Only the status: whatever the checks filled in before they refused (a record, a
    // picture) is not the caller's to see and may not even fit one frame.
    Response fresh(call.request);
    fresh.status = status;
    // Logged before the answer leaves, so that the line is there once the caller has it.
    frame::log_refusal(status, name, call, clients_conflict);
    frame::write_answer(call.socket(), fresh.serialize());
}

} // namespace tav
