#include "command/command_frame.h"

#include "core/arm_retry.h"
#include "core/context_component.h"
#include "core/entity.h"
#include "core/exception.h"
#include "core/bounded_lines.h"
#include "core/clock.h"
#include "core/global_entity.h"
#include "core/log.h"
#include "core/log_format.h"
#include "core/log_level.h"
#include "core/strand_component.h"
#include "core/test_hook.h"
#include "db/sql_exception.h"
#include "db/sql_failure_log.h"
#include "net/pqc_socket.h"
#include "net/tcp_async_socket.h"
#include "message/data_notify.h"
#include "server/arrival_watch.h"
#include "server/connected_audience.h"
#include "server/notify.h"
#include "server/sight_losses.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <sstream>

namespace tav::frame {

void run_on_server_strand(const std::shared_ptr<entity>& user, std::function<void()> task, bool dispatch)
{
    auto strand = user ? user->find<strand_component>() : nullptr;
    if (!strand && global_entity)
        strand = global_entity->find<strand_component>();
    if (!strand)
        throw exception("Missing server strand");
    auto& executor = strand->get_strand();
    // The strand component lives as long as the owner entity, which outlives every task.
    if (dispatch)
        boost::asio::dispatch(executor, std::move(task));
    else
        boost::asio::post(executor, std::move(task));
}

namespace {

// A sight notice without its own answers that every user sees (a public channel's news).
const sight_ask& every_user()
{
    static const sight_ask every{[](const std::set<std::uint64_t>&) { return sight_ask::admitted(); },
                                 [](std::size_t) { return sight_ask::bounded{}; }};
    return every;
}

const sight_ask& sight_of(const notice& message)
{
    return message.compute_sight.among ? message.compute_sight : every_user();
}

// On the fan-out task itself, so that what follows is sent after it.
void deliver_here(const notice& message, const std::shared_ptr<entity>& user)
{
    switch (message.to) {
    case notice::audience::none: return;
    case notice::audience::every_device: notify_all(message.notify, message.store); return;
    case notice::audience::requester_devices: notify_entity(user, message.notify, message.store); return;
    case notice::audience::one_user: notify_user(message.user_id, message.notify, message.store); return;
    case notice::audience::user_set:
        notify_users(message.compute_users ? message.compute_users() : message.users, message.notify, message.store);
        return;
    case notice::audience::connected_set:
        notify_connected(message.compute_users ? message.compute_users() : message.users, message.notify,
                         message.store);
        return;
    case notice::audience::sight:
        if (message.tell)
            message.tell(std::make_shared<const connected_audience>(connected_audience::asking(sight_of(message))));
        else
            notify_sight(sight_of(message), message.notify, message.store);
        return;
    }
}

// Delivers the notice here. A loss of sight is counted and sent under its channel's lock, so
// that waiting presence news of the channel goes wholly before it or reads its audience again;
// who hears it is settled before the lock is taken (the channel's news waits for the send
// alone), and again under it when a loss touching the channel was told in between, so that
// nobody told of that one hears of this one after.
void deliver_told(const notice& message, const std::shared_ptr<entity>& user)
{
    if (!message.notify || message.tell || !tells_sight_loss(*message.notify)) {
        deliver_here(message, user);
        return;
    }
    notice settled = message;
    settled.compute_users = nullptr;
    std::optional<connected_audience> heard;
    const auto settle = [&] {
        if (message.compute_users)
            settled.users = message.compute_users();
        else if (message.to == notice::audience::sight)
            heard = connected_audience::asking(sight_of(message));
    };
    tell_sight_loss(*message.notify, settle, [&] {
        if (heard)
            heard->deliver(message.notify, message.store);
        else
            deliver_here(settled, user);
    });
}

// The follow-up being asked for in this thread: whom deliver_taken's notices are told as.
struct follow_up_context
{
    std::uint64_t acting = 0;
    std::shared_ptr<entity> user;
};
thread_local const follow_up_context* asking = nullptr;

void deliver_follow_ups(const notice& message, std::uint64_t acting, const std::shared_ptr<entity>& user);
void deliver_with_follow_ups(notice& next, std::uint64_t acting, const std::shared_ptr<entity>& user);

// Asks `step` (a notice's `then` or `unread`) as the follow-up of the acting user, so that what
// it tells on its own (deliver_taken) is told as that user's.
std::vector<notice> ask_follow_up(const std::function<std::vector<notice>()>& step, std::uint64_t acting,
                                  const std::shared_ptr<entity>& user)
{
    const follow_up_context here{acting, user};
    const auto* outer = asking;
    asking = &here;
    try {
        auto asked = step();
        asking = outer;
        return asked;
    } catch (...) {
        asking = outer;
        throw;
    }
}

// A notice whose reads are tried again (notice::unread), between its tries.
struct unread_notice
{
    notice message;
    std::uint64_t acting = 0;
    std::shared_ptr<entity> user;
    // Its notify went: only its `then` is asked again.
    bool sent = false;
    int tries = 0;
    std::chrono::milliseconds wait = unread_first_retry;
};

void deliver_unread(const std::shared_ptr<unread_notice>& at);

// After a failed try: another a moment later while the database is out of reach and tries are
// left, else what needs no read. A stop ends the wait, and the notice with it.
void try_again_or_end(const std::shared_ptr<unread_notice>& at, const std::exception& failure)
{
    log_failure(failure, unread_kind);
    if (is_database_failure(failure) && ++at->tries < unread_tries) {
        const auto wait = at->wait;
        at->wait = std::min(2 * wait, unread_last_retry);
        const auto owner = global_entity;
        const auto retry = [at](bool fired) {
            if (!fired)
                return;
            try {
                deliver_unread(at);
            } catch (const std::exception& e) {
                log_failure(e, fan_out_failures);
            }
        };
        if (owner && arm_retry(owner->find<context_component>(), retry, wait)) {
            const bounded_lines counted(unread_kind);
            log_format(log_level::error, "A loss of sight waits, its reads failed; tried again in %d ms",
                       static_cast<int>(wait.count()));
            return;
        }
    }
    {
        // A fault of ours is written whole, as its failure was.
        const bounded_lines counted(is_database_failure(failure) ? unread_kind : bounded_lines::current());
        log_message(log_level::error, "A loss of sight left unread; the voice it may have cost ends");
    }
    for (auto& next : ask_follow_up(at->message.unread, at->acting, at->user))
        deliver_with_follow_ups(next, at->acting, at->user);
}

void deliver_unread(const std::shared_ptr<unread_notice>& at)
{
    // What a try after a failed one tells is stamped as it goes: a device that heard newer news
    // meanwhile drops what is stamped before that at its next ping, unread.
    const auto stamped = [&](notice& told) {
        if (at->tries > 0 && told.notify)
            told.notify->timestamp =
                std::max(told.notify->timestamp, static_cast<std::uint64_t>(system_milliseconds()));
    };
    std::vector<notice> asked;
    try {
        // The database's lines of a failed read count as the kind's.
        const bounded_lines counted(unread_kind);
        if (!at->sent && at->message.notify) {
            if (at->message.notify->user_id == 0)
                at->message.notify->user_id = at->acting;
            stamped(at->message);
            deliver_told(at->message, at->user);
        }
        at->sent = true;
        if (at->message.then)
            asked = ask_follow_up(at->message.then, at->acting, at->user);
        for (auto& next : asked)
            stamped(next);
    } catch (const std::exception& e) {
        try_again_or_end(at, e);
        return;
    }
    for (auto& next : asked)
        deliver_with_follow_ups(next, at->acting, at->user);
}

void deliver_with_follow_ups(notice& next, std::uint64_t acting, const std::shared_ptr<entity>& user)
{
    if (next.unread) {
        auto at = std::make_shared<unread_notice>();
        at->message = std::move(next);
        at->acting = acting;
        at->user = user;
        deliver_unread(at);
        return;
    }
    if (next.notify) {
        if (next.notify->user_id == 0)
            next.notify->user_id = acting;
        deliver_told(next, user);
    }
    deliver_follow_ups(next, acting, user);
}

// The follow-ups, each sent before the next is asked for, and each followed by its own: a
// change tells first what it settles at once, and a last follow-up (with no notify of its own)
// may carry what needs longer queries.
void deliver_follow_ups(const notice& message, std::uint64_t acting, const std::shared_ptr<entity>& user)
{
    if (!message.then)
        return;
    for (auto& next : ask_follow_up(message.then, acting, user))
        deliver_with_follow_ups(next, acting, user);
}

} // namespace

void deliver_taken(std::vector<notice>& notices)
{
    auto taken = std::move(notices);
    notices.clear();
    if (!asking) {
        for (auto& one : taken)
            deliver(std::move(one), nullptr);
        return;
    }
    // Copied: a follow-up of these sets its own while it is asked.
    const follow_up_context here = *asking;
    for (auto& next : taken)
        deliver_with_follow_ups(next, here.acting, here.user);
}

void deliver(notice message, const std::shared_ptr<entity>& user)
{
    // A loss of sight is counted where it is sent, in the fan-out task: news whose audience was
    // read before reads it again.
    const bool loss = message.notify && tells_sight_loss(*message.notify);
    if (message.then || message.tell || message.unread || loss) {
        // The owner entity outlives every task of its event loop.
        boost::asio::post(find_io_context(global_entity), [message = std::move(message), user]() mutable {
            try {
                deliver_with_follow_ups(message, message.notify ? message.notify->user_id : 0, user);
            } catch (const std::exception& e) {
                log_failure(e, fan_out_failures);
            }
        });
        return;
    }
    switch (message.to) {
    case notice::audience::none: return;
    case notice::audience::every_device: post_notify_all(message.notify, message.store); return;
    case notice::audience::requester_devices: post_notify_entity(user, message.notify, message.store); return;
    case notice::audience::one_user: post_notify_user(message.user_id, message.notify, message.store); return;
    case notice::audience::user_set:
        if (message.compute_users)
            post_notify_computed(std::move(message.compute_users), message.notify, message.store);
        else
            post_notify_users(message.users, message.notify, message.store);
        return;
    case notice::audience::connected_set: {
        auto users = message.compute_users ? std::move(message.compute_users)
                                           : [ids = std::move(message.users)] { return ids; };
        post_notify_connected(std::move(users), message.notify, message.store);
        return;
    }
    case notice::audience::sight:
        if (!message.compute_sight.among)
            message.compute_sight = every_user();
        post_notify_sight(std::move(message.compute_sight), message.notify, message.store);
        return;
    }
}

bool fits_one_frame(std::size_t bytes)
{
    return bytes <= tcp_async_socket::max_message_size;
}

void write_answer(const std::shared_ptr<pqc_socket>& socket, std::string bytes, std::function<void()> follow)
{
    if (!socket)
        return;
    auto shared = std::make_shared<std::string>(std::move(bytes));
    socket->write(shared, [socket, shared, follow = std::move(follow)](const boost::system::error_code& ec,
                                                                         std::size_t) {
        if (ec)
            socket->close();
        else if (follow)
            follow();
        else
            command::async_read(socket);
    });
}

void log_refusal(data_status status, const char* command_name, const command_call& call, bool clients_conflict,
                 std::string_view broken_key)
{
    const log_level level = log_level_for_status(static_cast<std::uint8_t>(status));
    std::string line = command::format_string("%s in %s (%s)", status, command_name, log_escaped(call.user_name()));
    if (!broken_key.empty())
        line.append(": ").append(log_escaped(broken_key));
    // A client may ask for the same refusal over and over: each command's refusals of one
    // status are a kind of their own, bounded. A failure is written, unless it is the
    // database's, whose lines the frame bounds where they are written (database_failure_kind).
    if (status != data_status::exception || clients_conflict) {
        std::ostringstream kind;
        kind << status << " in " << command_name;
        if (!log_admit(level, kind.str()))
            return;
        const bounded_lines admitted({});
        log_message(level, line);
        return;
    }
    log_message(level, line);
}

std::string database_failure_kind(const char* command_name)
{
    return std::string("Database failures in ") + command_name;
}

bool is_database_failure(const std::exception& failure)
{
    return dynamic_cast<const sql_exception*>(&failure) != nullptr;
}

void log_in_command(log_level level, std::string_view what, const char* command_name, const command_call& call)
{
    std::string kind(what);
    kind += " in ";
    kind += command_name;
    log_bounded(level, kind, "%s in %s (%s)", std::string(what), command_name, log_escaped(call.user_name()));
}

void guarded(const char* command_name, const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        // A read of a committed change's news fails for every change while the database is
        // out of reach: counted with the command's other database failures.
        const std::string kind = is_database_failure(e) ? database_failure_kind(command_name) : std::string();
        const bounded_lines counted(kind);
        log_message(log_level::error, format_text("%s in %s", e.what(), command_name));
    }
}

verdict broken_rule(const std::exception& failure)
{
    const auto* refused = dynamic_cast<const sql_exception*>(&failure);
    switch (refused ? refused->constraint() : sql_constraint::none) {
    case sql_constraint::foreign_key: return verdict::exists(false);
    case sql_constraint::unique_key: return verdict::conflict();
    case sql_constraint::none: break;
    }
    return verdict::proceed();
}

std::string broken_key(const std::exception& failure)
{
    const auto* refused = dynamic_cast<const sql_exception*>(&failure);
    return refused ? refused->broken_key() : std::string();
}

namespace {

// When the last change on the strand that had the write lock ended.
std::atomic<std::chrono::steady_clock::rep> lock_last_free{
    std::chrono::steady_clock::time_point::min().time_since_epoch().count()};
// How long the changes on the strand that had the write lock ran in all.
std::atomic<std::chrono::steady_clock::rep> lock_held_for{0};
// A change was refused for another connection's lock since the last one had it.
std::atomic<bool> lock_refused{false};

test_hook<const char*> change_hook;
test_hook<const char*> checked_hook;
test_hook<const char*> committing_hook;
test_hook<const char*> answered_hook;
test_hook<const char*> commit_hook;

} // namespace

std::chrono::steady_clock::duration lock_held()
{
    return std::chrono::steady_clock::duration{lock_held_for.load(std::memory_order_relaxed)};
}

std::chrono::milliseconds lock_wait_spent(std::chrono::steady_clock::time_point queued,
                                          std::chrono::steady_clock::duration held)
{
    using clock = std::chrono::steady_clock;
    const clock::time_point free_at{clock::duration{lock_last_free.load(std::memory_order_relaxed)}};
    // What they ran since this one came lies before the last one's end; `held` counts the one
    // that ran as it came whole, so no more than the time to that end is taken off.
    const auto had_lock =
        std::min(lock_held() - held, free_at > queued ? free_at - queued : clock::duration::zero());
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - queued - had_lock);
}

void lock_wait_ended(std::chrono::steady_clock::time_point since)
{
    const auto now = std::chrono::steady_clock::now();
    lock_held_for.fetch_add((now - since).count(), std::memory_order_relaxed);
    lock_last_free.store(now.time_since_epoch().count(), std::memory_order_relaxed);
    lock_refused.store(false, std::memory_order_relaxed);
}

void lock_wait_refused()
{
    lock_refused.store(true, std::memory_order_relaxed);
}

bool lock_seen_held()
{
    return lock_refused.load(std::memory_order_relaxed);
}

void set_change_hook(std::function<void(const char* command_name)> hook)
{
    change_hook.set(std::move(hook));
}

void run_change_hook(const char* command_name)
{
    change_hook.run(command_name);
}

void set_checked_hook(std::function<void(const char* command_name)> hook)
{
    checked_hook.set(std::move(hook));
}

void run_checked_hook(const char* command_name)
{
    checked_hook.run(command_name);
}

void committing(const char* command_name)
{
    committing_hook.run(command_name);
    arrival_watch::committing();
    commit_hook.run(command_name);
}

void set_committing_hook(std::function<void(const char* command_name)> hook)
{
    committing_hook.set(std::move(hook));
}

void set_answered_hook(std::function<void(const char* command_name)> hook)
{
    answered_hook.set(std::move(hook));
}

void run_answered_hook(const char* command_name)
{
    answered_hook.run(command_name);
}

void set_commit_hook(std::function<void(const char* command_name)> hook)
{
    commit_hook.set(std::move(hook));
}

} // namespace tav::frame
