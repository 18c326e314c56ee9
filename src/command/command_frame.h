// The one execution frame of every command. A command class declares only what is its own:
//
//     class server_read_command final
//         : public command_frame<server_read_command, server_get_request, server_get_response>
//     {
//     public:
//         static constexpr command_settings settings{};   // what it changes of the defaults
//         verdict check(context& call) const;              // guards, in order; optional
//         void read(context& call) const;                  // fills call.response
//     };
//
// and the frame does the rest, the same way for every command: it makes the response once
// from the request, runs the checks (a refusal logs the line "%s in %s (%s)" with the class's
// own name, then answers a fresh response that carries only its status), runs the work where
// the settings' `work` says (on the calling thread, or as a change on the server strand with its own lease and
// optional transaction), copies what a committed change wrote into memory (`settle`), answers
// exactly once (re-arming the connection's read, or closing it after a failed write; or
// handing the connection to a stream the command set with `follow_answer`), then hands the
// notify to the fan-out and runs the after-answer steps,
// only after a change that committed (and, for the notify, changed a row:
// `call.set_changed(false)` says not). Exceptions become status 2 and a log line; nothing
// escapes `execute`. A change whose own write the database refuses for a rule of the schema
// is the client's refusal, not a failure of ours: another change took a row the request
// names, or a key it asks for, after its checks passed (or the request asks for a key another
// row holds). It is rolled back and answered 8 for a row gone, 2 for a key taken, with the
// bounded refusal line, as its checks would have refused it.
//
// The member bodies live in command_frame.ipp, included only by the command .cpp files
// that instantiate the frame. Commands keep no state; per-request state lives in the
// context (`State`).
#pragma once

#include "command/command.h"
#include "command/command_call.h"
#include "command/first_refusal.h"
#include "core/log_level.h"
#include "core/type_key.h"
#include "message/data_status.h"
#include "server/sight_ask.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tav {

class connected_audience;
class data_notify;
class data_request;
class sql_connection;

// Where a command's work runs.
enum class command_work
{
    // On the thread that dispatched the request, on the lease of `execute`, then answered.
    read,
    // On the server strand with a fresh lease, answered after it (0, or 2 on failure).
    change,
};

// What a command changes of the frame's defaults. Every command declares its own
// `static constexpr command_settings settings{...}`, naming only what differs, so a misspelt
// setting does not compile instead of leaving its default in force.
struct command_settings
{
    command_work work = command_work::read;
    // Role permission bits the caller needs (the admin flag passes): checked before `check`,
    // refused with 3. 0 for none.
    std::uint64_t required_permission = 0;
    // The change runs inside one transaction.
    bool transaction = false;
    // The change is dispatched to the server strand (run at once when the strand is free)
    // rather than posted.
    bool dispatch = false;
    // Names the attachment header class in the exchange's refusal line.
    const char* attachment_header = "header";
};

// The outcome of the checks.
class verdict
{
public:
    static verdict proceed() { return {data_status::none, false}; }
    // Answers at once with the response as the checks left it (an early answer).
    static verdict answer() { return {data_status::none, true}; }
    static verdict refuse(data_status status) { return {status, false}; }
    // Refuses with 3 unless the condition holds.
    static verdict require(bool condition) { return condition ? proceed() : refuse(data_status::invalid_access); }
    // Refuses with 8 unless the row the request names exists.
    static verdict exists(bool found) { return found ? proceed() : refuse(data_status::invalid_object); }
    // Refuses with 2 a post whose key (its timestamp) another post of the caller's holds: the
    // client's doing, not a failure of ours, so its line is bounded like any refusal's.
    static verdict conflict() { return {data_status::exception, false, true}; }

    data_status status() const { return status_; }
    bool refused() const { return status_ != data_status::none; }
    bool answers_now() const { return answer_now_; }
    bool clients_conflict() const { return clients_conflict_; }

private:
    verdict(data_status status, bool answer_now, bool clients_conflict = false)
        : status_(status), answer_now_(answer_now), clients_conflict_(clients_conflict)
    {
    }
    data_status status_;
    bool answer_now_;
    bool clients_conflict_;
};

// Who hears of a change: made by one of the named forms below.
struct notice
{
    enum class audience
    {
        none,
        every_device,      // every connected device
        requester_devices, // the acting user's own devices
        one_user,          // `user_id`'s devices
        user_set,          // `users`, or what `compute_users` gives in the fan-out task
        connected_set,     // the same set, reached among the connected devices when it is large
        sight,             // the connected users `compute_sight` admits, asked in the fan-out task
    };

    static notice every_device(std::shared_ptr<data_notify> notify) { return {std::move(notify), audience::every_device}; }
    static notice requester_devices(std::shared_ptr<data_notify> notify)
    {
        return {std::move(notify), audience::requester_devices};
    }
    static notice one_user(std::shared_ptr<data_notify> notify, std::uint64_t id)
    {
        notice made{std::move(notify), audience::one_user};
        made.user_id = id;
        return made;
    }
    static notice user_set(std::shared_ptr<data_notify> notify, std::set<std::uint64_t> ids)
    {
        notice made{std::move(notify), audience::user_set};
        made.users = std::move(ids);
        return made;
    }
    // The users are asked for in the fan-out task, off the server strand (a room's members).
    static notice computed_users(std::shared_ptr<data_notify> notify, std::function<std::set<std::uint64_t>()> ids)
    {
        notice made{std::move(notify), audience::user_set};
        made.compute_users = std::move(ids);
        return made;
    }

    // A set that may hold many users who are not connected (who lost sight through a wide
    // role): only the connected among them are reached, by one walk of the connected devices
    // once the set outnumbers them (notify_connected).
    static notice connected_set(std::shared_ptr<data_notify> notify, std::set<std::uint64_t> ids)
    {
        notice made{std::move(notify), audience::connected_set};
        made.users = std::move(ids);
        return made;
    }
    static notice computed_connected_set(std::shared_ptr<data_notify> notify,
                                         std::function<std::set<std::uint64_t>()> ids)
    {
        notice made{std::move(notify), audience::connected_set};
        made.compute_users = std::move(ids);
        return made;
    }

    // Which of the connected users may see the news, asked in the fan-out task from the smaller
    // side (connected_audience::asking): the users the object's own rows admit when they are no
    // more than half the connected devices, else the connected a walk finds (administrators
    // aside, who see anyway while the object lives; news of one gone goes to nobody). A secret
    // channel's news so costs the smaller of its own audience and the connected (notify_sight).
    static notice computed_sight(std::shared_ptr<data_notify> notify, sight_ask sight)
    {
        notice made{std::move(notify), audience::sight};
        made.compute_sight = std::move(sight);
        return made;
    }
    // The same for a sight known already (read before a change took its rows).
    static notice known_sight(std::shared_ptr<data_notify> notify, sight_ask::admitted sight)
    {
        return computed_sight(std::move(notify), sight_ask::known(std::move(sight)));
    }

    notice() = default;

    std::shared_ptr<data_notify> notify;
    audience to = audience::none;
    std::uint64_t user_id = 0;
    std::set<std::uint64_t> users;
    std::function<std::set<std::uint64_t>()> compute_users;
    sight_ask compute_sight;
    bool store = true;
    // Further notices, asked for in the fan-out task once this one is delivered (queries that
    // need not hold up the strand, such as what a change made a user gain or lose) and
    // delivered there, in order, with this notice's acting user unless they name their own.
    // A follow-up's own follow-ups are asked for once it is sent; one without a notify only
    // carries them.
    std::function<std::vector<notice>()> then;
    // When set on a sight notice, the fan-out task hands it the devices the sight admits, once
    // asked, in place of the send: a notice that seals and sends its news its own way (a
    // room's voice presence, told in the order of the session's changes).
    std::function<void(std::shared_ptr<const connected_audience> devices)> tell;
    // Set on a notice that tells or ends a loss of sight, whose reads (its own audience, then
    // its `then`) come after the change committed: one that fails with the database out of
    // reach is asked again a moment later from a task of its own (frame::unread_first_retry,
    // each wait twice the last up to frame::unread_last_retry, frame::unread_tries in all), its
    // lines counted as frame::unread_kind's; when the last try fails too, or the failure is no
    // database's, `unread` is asked in its place: what needs no read (the voice the change may
    // have cost its candidates in the channels at stake ended; nobody told of a loss it may not
    // have). A notify sent before its `then` failed is not sent again, and a `then` that tells
    // part of its news (frame::deliver_taken) keeps its progress, so a try again tells none of
    // it twice. Whatever follows the notice is delivered meanwhile.
    std::function<std::vector<notice>()> unread;

private:
    notice(std::shared_ptr<data_notify> notify, audience to) : notify(std::move(notify)), to(to) {}
};

// The context a command's phases see.
struct no_state
{
};

template <class Request, class Response, class State = no_state>
class command_context : public command_call
{
public:
    command_context(std::shared_ptr<entity> user, std::shared_ptr<pqc_socket> socket, std::shared_ptr<Request> request)
        : command_call(std::move(user), std::move(socket)), request(std::move(request)),
          response(std::make_shared<Response>(this->request))
    {
    }

    const std::shared_ptr<Request> request;
    const std::shared_ptr<Response> response;
    State state;
};

// The non-template half of the frame: strand, fan-out, answer and log steps.
namespace frame {

// Runs the task on the program-wide server strand: posted, or dispatched when asked.
void run_on_server_strand(const std::shared_ptr<entity>& user, std::function<void()> task, bool dispatch);
// Sends the notice's notify to its audience from a task posted to the server's event loop;
// a notice with follow-ups is delivered with them, in order, from one task, and one that tells
// its own way from a task of its own.
void deliver(notice message, const std::shared_ptr<entity>& user);
// From a follow-up (a notice's `then`), delivers now, in its fan-out task and in order, the
// notices it has settled (leaves it took), each with its own follow-ups, and empties the list:
// a read of the follow-up that throws after them cannot drop them. Elsewhere, delivers each as
// `deliver` does.
void deliver_taken(std::vector<notice>& notices);
// The tries of a notice whose reads fail (notice::unread): the first wait, the longest, the tries
// in all, and the kind its lines count as. A few seconds in all: a moment's outage is waited
// out, a longer one ends the candidates' voice rather than keep it.
inline constexpr std::chrono::milliseconds unread_first_retry{250};
inline constexpr std::chrono::milliseconds unread_last_retry{4000};
inline constexpr int unread_tries = 5;
inline constexpr std::string_view unread_kind = "Loss of sight unread";
// True when an answer of that many bytes fits one frame.
bool fits_one_frame(std::size_t bytes);
// Writes the answer's bytes; on success runs `follow` when given (a stream, which ends in
// one command::async_read or a close), else re-arms the connection's read; closes the
// connection on failure.
void write_answer(const std::shared_ptr<pqc_socket>& socket, std::string bytes, std::function<void()> follow = {});
// The refusal text "%s in %s (%s)" (control characters of the name escaped), logged at the
// status's level; a client's refusals are bounded per command and status (log_admit), a
// refusal for a failure of ours (Exception) never is, unless the client caused it (a
// conflicting post). A refusal for a key the database found broken names it after the user,
// "%s in %s (%s): %s" (see sql_exception::broken_key, escaped too): a fault of ours that
// binds a wrong id reads as a client's refusal, and the key tells where to look.
void log_refusal(data_status status, const char* command_name, const command_call& call,
                 bool clients_conflict = false, std::string_view broken_key = {});
// The kind the lines of a command's database failures count as ("Database failures in
// <command>"): what the database writes as the command's checks, read or change fail (its
// message, the statement), and the failure's own lines (the exception, the refusal with 2),
// bounded as the lines anyone can cause at will are, since any client can ask again while the
// database stays out of reach. A failure of any other kind (a fault of ours) is always written.
std::string database_failure_kind(const char* command_name);
// Whether the failure is the database's (it failed or could not be reached), not a fault of
// the command's own.
bool is_database_failure(const std::exception& failure);
// A line of the refusal's shape, "<what> in <command> (<name>)", at a level of its own: for an
// outcome that is answered with a status but is not what that status's line says. The client
// can ask for it again at will, so it is bounded like a refusal, per command and `what`.
void log_in_command(log_level level, std::string_view what, const char* command_name, const command_call& call);
// Runs one after-answer or fan-out step, logging what it throws.
void guarded(const char* command_name, const std::function<void()>& step);
// The refusal a change's failure stands for: 8 when the database refused its write for a row
// it names that is not there (a foreign key), 2 as a client's conflict for a key another row
// holds (a unique or primary key); proceed (no refusal) for any other failure.
verdict broken_rule(const std::exception& failure);
// The key that failure broke, as its refusal line names it; empty when it is no database's.
std::string broken_key(const std::exception& failure);
// How long the changes on the server strand that had the write lock held it in all, each from
// when it took it (its start there, or the end of its wait for another connection's lock) to its
// end: taken as a change is queued. Any thread.
std::chrono::steady_clock::duration lock_held();
// How long a change queued on the server strand at `queued`, when lock_held() was `held`, has
// waited for another connection's lock: since it came, less what the changes that had the write
// lock ran of that time. Work ahead of it that had the lock (a long clearing) is no wait for
// someone else's; the rest is, though a change slipped in among it as the lock let it through. On
// the server strand.
std::chrono::milliseconds lock_wait_spent(std::chrono::steady_clock::time_point queued,
                                          std::chrono::steady_clock::duration held);
// A change on the server strand that took the write lock at `since` (it began its transaction,
// or wrote) had it until now.
void lock_wait_ended(std::chrono::steady_clock::time_point since);
// A change on the server strand was refused for another connection's lock once its wait ran out.
void lock_wait_refused();
// A change was refused for another connection's lock and none has had the lock since: a change
// whose wait is spent tries without waiting. On the server strand.
bool lock_seen_held();
// Runs on the server strand before each change's `apply`, with the command's name: lets a test
// land another user's change between a request's checks and its change. An empty hook removes
// it. Any thread.
void set_change_hook(std::function<void(const char* command_name)> hook);
void run_change_hook(const char* command_name);
// Runs on the request's own thread once a change's checks have passed, before it goes to the
// server strand, with the command's name: lets a test run another user's whole change, told as
// any is, between what a request's checks read and its change. An empty hook removes it. Any
// thread.
void set_checked_hook(std::function<void(const char* command_name)> hook);
void run_checked_hook(const char* command_name);
// A change that runs in a transaction wrote what it takes and is about to commit it, on the
// server strand: another connection's read ending from now on may read what the commit leaves
// (arrival_watch::committing). Runs the committing hook first, when set, with the command's
// name: lets a test hold a change whose rows are written and not yet committed. Runs the commit
// hook last, when set: lets a test hold a change as its commit begins, its arrival watches asking
// on their snapshots (as during a long commit).
void committing(const char* command_name);
void set_committing_hook(std::function<void(const char* command_name)> hook);
void set_commit_hook(std::function<void(const char* command_name)> hook);
// Runs once a read has handed its answer to the socket, on the read's thread, or on the server
// strand once a change that committed has, before its notify and after-answer steps, with the
// command's name: lets a test send another request between an answer and what follows it. An
// empty hook removes it. Any thread.
void set_answered_hook(std::function<void(const char* command_name)> hook);
void run_answered_hook(const char* command_name);

} // namespace frame

template <class Derived, class Request, class Response, class State = no_state>
class command_frame : public command
{
public:
    using request_type = Request;
    using response_type = Response;
    using context = command_context<Request, Response, State>;

    void execute(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& socket,
                 const std::shared_ptr<Request>& request) const;

    // The steps a command overrides by declaring a member of the same name; a change command
    // (settings' `work` not `read`) must declare `apply`, and only a change command may.
    verdict check(context&) const { return verdict::proceed(); }
    void read(context&) const {}
    void apply(context&, sql_connection&) const {}
    // On the server strand once a change is committed, before its answer leaves: the copies in
    // memory (a user's name, flags, the access sets) follow what it wrote, so that whatever the
    // caller does once answered, a join's late write included, meets them as the change left
    // them. What it throws is logged; the answer still goes.
    void settle(context&) const {}
    notice notify(context&) const { return {}; }
    void after(context&) const {}
    // A change that receives attachments declares the exchange that receives them:
    // `using post_attachments = attachment_exchange<FileRequest, FileResponse>;`. The frame
    // then hands the connection to the exchange before the change: for a post whose request
    // announces attachments (`files` not 0), a first answer (text id 0) invites them as header
    // frames; for an upload whose request is itself the one attachment's header, the exchange
    // starts at its checks. Either ends in the change and the usual answer, or in the
    // exchange's own refusal, or in a close. The settings' `attachment_header` names the file
    // header in the exchange's refusal line. `attachment_accepted` runs on the connection's
    // strand after each attachment is stored whole (a post that must keep something alive
    // through a long upload); it is given the call and may throw, which closes the connection.
    // `attachment_belongs` is asked of each header, on the same strand, before its preview or a
    // byte of it is taken: false refuses it with 2 as a client's conflict (a post sent again
    // whose attachment is not the one it stored); it may throw, which closes the connection.
    void attachment_accepted(context&) const {}
    template <class Header>
    bool attachment_belongs(context&, const Header&) const
    {
        return true;
    }

protected:
    // The class's own name, without its namespace: the name its log lines give.
    static constexpr const char* name = class_name<Derived>;

    // Refuses from `apply`, where what the checks found is asked again on the server strand (a
    // row gone or a key taken while an upload ran): the verdict's status in the answer, its
    // line logged and bounded as the checks' refusal would be, and nobody told.
    // `broken_key` names the key when the database refused the write (see log_refusal).
    static void refuse_change(context& call, const verdict& refused, std::string_view broken_key = {});
    // From `apply`, with what the strand found: false when the verdict proceeds; else the change
    // ends here, a refusal as refuse_change ends it, an early answer with the response as `apply`
    // left it, and nobody is told.
    static bool ends_change(context& call, const verdict& outcome);

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
    bool takes_over(context& call) const;
    void take_over(const std::shared_ptr<context>& call, std::function<void()> resume) const;
    // Answers once: the response, or a fresh one with status 7 when it would not fit.
    static void answer(context& call);
    static void refuse(context& call, data_status status, bool clients_conflict = false);
    // The change on the server strand, queued there at `queued`, when frame::lock_held() was `held`.
    void change_task(const std::shared_ptr<context>& call, std::chrono::steady_clock::time_point queued,
                     std::chrono::steady_clock::duration held) const;
    void finish(const std::shared_ptr<context>& call) const;
};

} // namespace tav
