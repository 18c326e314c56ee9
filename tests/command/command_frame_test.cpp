// The command frame against the real server: every path of a command (refusal, early answer,
// read, change on the server strand, failures in each phase, an answer too large
// for a frame) answers exactly once and re-arms exactly one read, which the ping that
// follows each request proves: it gets its own answer, not a second one of the request.
#include "command/attachment_exchange.h"
#include "command/channel/channel_commands.h"
#include "command/command_component_impl.h"
#include "command/command_frame.h"
#include "command/command_frame.ipp"
#include "command/note/note_commands.h"
#include "command/room/room_commands.h"
#include "command/server/server_commands.h"
#include "command/server/server_ping_command.h"
#include "command/user/user_commands.h"
#include "core/clock.h"
#include "core/file_write_claim.h"
#include "core/permissions.h"
#include "core/type_key.h"
#include "db/sql_connection.h"
#include "message/data_response.h"
#include "net/socket_session.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_read.h"
#include "db/table/sql_schema.h"
#include "message/channel/channel_add_request.h"
#include "message/channel/channel_edit_request.h"
#include "message/channel/channel_edit_state_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/fcm/fcm_add_request.h"
#include "message/note/note_add_file_request.h"
#include "message/note/note_add_request.h"
#include "message/note/note_edit_request.h"
#include "message/note/note_fieldless_messages.h"
#include "message/note/note_get_file_data_request.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_add_user_request.h"
#include "message/quantum/quantum_edit_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_file_data_request.h"
#include "message/quantum/quantum_get_texts_request.h"
#include "message/quantum/quantum_remove_user_request.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_add_request.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_add_text_file_request.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_data_request.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_edit_request.h"
#include "message/room/room_edit_state_request.h"
#include "message/room/room_edit_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_file_audio_request.h"
#include "message/room/room_get_file_data_request.h"
#include "message/room/room_get_files_folders_request.h"
#include "message/room/room_get_files_request.h"
#include "message/room/room_get_folders_request.h"
#include "message/room/room_get_text_file_audio_request.h"
#include "message/room/room_get_text_file_data_request.h"
#include "message/room/room_get_texts_request.h"
#include "message/room/room_mute_voip_user_request.h"
#include "message/room/room_remove_voip_user_request.h"
#include "message/room/room_search_files_folders_request.h"
#include "message/room/room_search_files_request.h"
#include "message/room/room_search_folders_request.h"
#include "message/room/room_search_texts_request.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_add_text_request.h"
#include "message/server/server_add_token_request.h"
#include "message/server/server_edit_request.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_edit_state_request.h"
#include "message/server/server_edit_text_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_role_request.h"
#include "message/server/server_get_role_users_request.h"
#include "message/server/server_get_text_file_data_request.h"
#include "message/server/server_get_texts_request.h"
#include "message/server/server_get_users_request.h"
#include "message/server/server_join_request.h"
#include "message/server/server_remove_role_request.h"
#include "message/server/server_search_users_request.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_edit_request.h"
#include "message/user/user_edit_state_request.h"
#include "message/user/user_edit_text_request.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_text_file_data_request.h"
#include "message/user/user_get_texts_request.h"
#include "quantum/quantum_dispatcher.h"
#include "server/user_component.h"
#include "server_fixture.h"

#include <gtest/gtest.h>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <stdexcept>

namespace tav {

// Probes: ping-shaped requests whose `since` picks what the command does.
enum probe : std::uint64_t
{
    probe_refuse = 1001,
    probe_answer_early = 1002,
    probe_read_ok = 1003,
    probe_check_throws = 1004,
    probe_read_throws = 1005,
    probe_too_large = 1006,
    probe_after_throws = 1007,
    probe_conflict = 1008,
    probe_read_database_fails = 1009,
    probe_demote = 1010,
    probe_fast_clock = 1011,
    probe_change_ok = 2001,
    probe_change_throws = 2002,
    probe_change_rolls_back = 2003,
    probe_change_database_fails = 2004,
    probe_claims_committed = 4001,
};

notice probe_notice()
{
    auto notify = std::make_shared<room_remove_voip_user_notify>();
    notify->room_id = 77;
    notify->user_id = 78;
    return notice::requester_devices(notify);
}

class probe_read_command final : public command_frame<probe_read_command, server_ping_request, server_ping_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const
    {
        switch (call.request->since) {
        case probe_refuse: call.requester().set_name("evil\nname"); return verdict::refuse(data_status::invalid_access);
        case probe_answer_early: return verdict::answer();
        case probe_check_throws: throw std::runtime_error("check failed");
        case probe_conflict: return verdict::conflict();
        case probe_demote: call.requester().set_admin(false); return verdict::answer();
        case probe_fast_clock:
            // Each request a second after the last: every one asks to write the user's activity.
            call.requester().clock = [] {
                static std::atomic<std::int64_t> now{system_milliseconds()};
                return now += 2000;
            };
            return verdict::answer();
        default: return verdict::proceed();
        }
    }
    void read(context& call) const
    {
        if (call.request->since == probe_read_throws)
            throw std::runtime_error("read failed");
        // As while the database is out of reach: it writes its lines, then throws.
        if (call.request->since == probe_read_database_fails)
            sql_prepare_statement(&call.connection(), "SELECT 1 FROM table_out_of_reach");
        if (call.request->since == probe_too_large)
            for (int i = 0; i < 70'000; ++i)
                call.response->messages.push_back(probe_notice().notify);
    }
    void after(context& call) const
    {
        if (call.request->since == probe_after_throws)
            throw std::runtime_error("after failed");
    }
};

class probe_change_command final
    : public command_frame<probe_change_command, server_ping_request, server_ping_response>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    void apply(context& call, sql_connection& connection) const
    {
        connection.execute("UPDATE config SET name = 'changed' WHERE id = 1");
        if (call.request->since == probe_change_database_fails)
            connection.execute("UPDATE table_out_of_reach SET name = 'changed'");
        if (call.request->since != probe_change_ok)
            throw std::runtime_error("change failed");
    }
    notice notify(context&) const { return probe_notice(); }
};

// The attachments a probe accepted, shared as the attachment exchange shares them with its
// change: a copy that outlives the change stands for the exchange's last handler, which may be
// let go on an I/O thread well after the answer.
struct probe_attachments
{
    std::shared_ptr<accepted_attachments<note_add_file_request>> accepted =
        std::make_shared<accepted_attachments<note_add_file_request>>();
};
namespace {
const path probe_file("/claimed/by/the/probe/file");
const path probe_image("/claimed/by/the/probe/image");
std::shared_ptr<accepted_attachments<note_add_file_request>> lingering;
} // namespace

class probe_claims_command final
    : public command_frame<probe_claims_command, server_ping_request, server_ping_response, probe_attachments>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    verdict check(context& call) const
    {
        call.state.accepted->push_back({nullptr, file_write_claim(probe_file), file_write_claim(probe_image)});
        lingering = call.state.accepted;
        return verdict::proceed();
    }
    void apply(context&, sql_connection& connection) const
    {
        connection.execute("UPDATE config SET name = 'claimed' WHERE id = 1");
    }
};

// A read that needs a right of the roles: the frame asks the database before the command's own
// check.
class probe_guarded_command final
    : public command_frame<probe_guarded_command, server_ping_request, server_ping_response>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::room_file_read};
};

template class command_frame<probe_read_command, server_ping_request, server_ping_response>;
template class command_frame<probe_guarded_command, server_ping_request, server_ping_response>;
template class command_frame<probe_change_command, server_ping_request, server_ping_response>;
template class command_frame<probe_claims_command, server_ping_request, server_ping_response, probe_attachments>;

namespace {

// The real dispatcher, with the quantum seam and the probes in front of the ping.
class probe_dispatcher final : public command_component
{
public:
    using command_component::command_component;
    bool execute_tcp(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& socket,
                     const std::shared_ptr<data>& message) override
    {
        const auto request = std::dynamic_pointer_cast<server_ping_request>(message);
        const std::uint64_t code = request ? request->since : 0;
        if (code > 5000)
            probe_guarded_command().execute(user, socket, request);
        else if (code > 4000)
            probe_claims_command().execute(user, socket, request);
        else if (code > 2000)
            probe_change_command().execute(user, socket, request);
        else if (code > 1000)
            probe_read_command().execute(user, socket, request);
        else
            return real.execute_tcp(user, socket, message);
        return true;
    }
    std::shared_ptr<data> execute_udp(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& connection,
                                      const udp_endpoint& sender, const std::shared_ptr<data>& message) override
    {
        return real.execute_udp(user, connection, sender, message);
    }
    test::quantum_dispatcher real{nullptr};
};

class command_frame_fixture : public test::server_fixture
{
protected:
    void SetUp() override
    {
        // The client is the administrator, so every sample passes its command's guards.
        start_server(/*admin_mode=*/true);
        probe = std::make_shared<probe_dispatcher>(owner);
        owner->set(type_key<command_component>, probe);
        client.connect(port);
        ASSERT_EQ(client.handshake(), 0);
        ASSERT_TRUE(client.ping()); // the device entity, whose ring the notifies reach
    }

    // One request, then a ping: the request's answer, after checking that the ping got its own.
    // Both come from device 1 (a request's id names its device), whose ring the notifies reach.
    std::shared_ptr<server_ping_response> exchange(std::uint64_t code)
    {
        server_ping_request request;
        request.id = device;
        request.since = code;
        const std::string reply(client.socket->write_read(request.serialize()));
        auto answer = std::dynamic_pointer_cast<server_ping_response>(make_data(reply));
        server_ping_request ping;
        ping.id = device;
        auto pinged = std::dynamic_pointer_cast<server_ping_response>(make_data(client.socket->write_read(ping.serialize())));
        EXPECT_TRUE(pinged);
        if (pinged) {
            EXPECT_EQ(pinged->status, data_status::none) << "a second answer to the request came before the ping's";
            stored = pinged->messages.size();
        }
        return answer;
    }

    void ping()
    {
        server_ping_request ping;
        ping.id = device;
        const auto pinged =
            std::dynamic_pointer_cast<server_ping_response>(make_data(client.socket->write_read(ping.serialize())));
        ASSERT_TRUE(pinged);
        stored = pinged->messages.size();
    }

    std::string config_name()
    {
        sql_connection_proxy lease;
        return select_string_by(lease.get(), "config", "name", {std::uint64_t{1}, "id"});
    }

    test::test_client client;
    std::shared_ptr<probe_dispatcher> probe;
    static constexpr std::uint32_t device = 1;
    std::size_t stored = 0;
};

TEST_F(command_frame_fixture, every_path_answers_once_and_reads_again)
{
    const struct
    {
        const char* name;
        std::uint64_t code;
        data_status status;
        std::size_t notifies; // stored for the device so far
    } cases[] = {
        {"refusal", probe_refuse, data_status::invalid_access, 0},
        {"early answer", probe_answer_early, data_status::none, 0},
        {"read", probe_read_ok, data_status::none, 0},
        {"check throws", probe_check_throws, data_status::exception, 0},
        {"read throws", probe_read_throws, data_status::exception, 0},
        {"answer over one frame", probe_too_large, data_status::invalid_limit, 0},
        {"after-answer step throws", probe_after_throws, data_status::none, 0},
        {"change", probe_change_ok, data_status::none, 1},
        {"change throws", probe_change_throws, data_status::exception, 1},
    };
    // The answer over one frame is megabytes, built and packed in a sanitized build beside
    // other tests: it may take longer than a client's usual wait.
    client.socket->time_limit = std::chrono::seconds(60);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = exchange(c.code);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        if (c.status == data_status::invalid_limit) {
            EXPECT_TRUE(answer->messages.empty());
        }
        // The fan-out runs after the answer, on another thread: ping until it has landed.
        for (int round = 0; stored < c.notifies && round < 200; ++round)
            ping();
        EXPECT_EQ(stored, c.notifies);
    }

    // Nothing is left unread: a ping of another device gets its own answer.
    server_ping_request last;
    last.id = 99;
    const auto answer = make_data(client.socket->write_read(last.serialize()));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->id, 99u);

    // The refusal is an audit line naming the command, its control characters escaped; the
    // failures are error lines.
    EXPECT_NE(log_text("audit").find("Invalid Access in probe_read_command (evil\\x0aname)"), std::string::npos);
    const std::string errors = log_text("error");
    for (const char* text : {"check failed", "read failed", "after failed in probe_read_command", "change failed"}) {
        EXPECT_NE(errors.find(text), std::string::npos) << text;
    }
}

// A refusal a client can ask for in a loop is bounded per command and status, its count told
// when the server stops; a failure of ours is written every time.
TEST_F(command_frame_fixture, repeated_refusals_are_bounded_and_failures_are_not)
{
    const std::size_t burst = log_bounds::lines_per_period;
    const std::size_t each = burst + 5;
    for (std::size_t i = 0; i < each; ++i) {
        const auto refused = exchange(probe_refuse);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, data_status::invalid_access);
        const auto failed = exchange(probe_check_throws);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->status, data_status::exception);
    }
    stop_server();
    const std::string audit = log_text("audit");
    EXPECT_EQ(test::count_of(audit, "Invalid Access in probe_read_command ("), burst) << audit;
    EXPECT_EQ(test::count_of(audit, "Invalid Access in probe_read_command: 5 more lines held back"), 1u) << audit;
    const std::string errors = log_text("error");
    EXPECT_EQ(test::count_of(errors, "Exception in probe_read_command ("), each);
    EXPECT_EQ(test::count_of(errors, "check failed"), each);
}

// A failure of the database, unlike a fault of ours, lasts while it is out of reach and any
// client may ask again: the lines of each command's database failures (the database's own,
// the exception, the refusal) are one bounded kind, the first ones written and the rest counted.
TEST_F(command_frame_fixture, database_failures_are_bounded_per_command)
{
    const std::size_t burst = log_bounds::lines_per_period;
    const struct
    {
        const char* name;
        std::uint64_t asked;
        const char* command;
    } cases[] = {
        {"a read", probe_read_database_fails, "probe_read_command"},
        {"a change", probe_change_database_fails, "probe_change_command"},
    };
    for (const auto& row : cases)
        for (std::size_t i = 0; i < burst + 5; ++i) {
            const auto failed = exchange(row.asked);
            ASSERT_TRUE(failed) << row.name;
            EXPECT_EQ(failed->status, data_status::exception) << row.name;
        }
    stop_server();
    const std::string errors = log_text("error");
    EXPECT_LE(test::count_of(errors, "table_out_of_reach"), 2 * burst) << errors;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(test::count_of(errors, std::string("Database failures in ") + row.command + ": "), 1u) << errors;
    }
    // The first failure is told whole, with why (the database's message and statement, the
    // refusal); the rest are counted.
    EXPECT_GE(test::count_of(errors, "SQL: SELECT 1 FROM table_out_of_reach"), 1u) << errors;
    EXPECT_GE(test::count_of(errors, "Exception in probe_read_command ("), 1u) << errors;
}

// The frame's own ask for a right of the roles fails like any other read while the database is
// out of reach, and any client may ask again: its lines count among the command's failures.
TEST_F(command_frame_fixture, a_failed_ask_for_a_right_is_bounded_per_command)
{
    const std::size_t burst = log_bounds::lines_per_period;
    const auto demoted = exchange(probe_demote);
    ASSERT_TRUE(demoted);
    {
        sql_connection_proxy lease;
        lease->execute("ALTER TABLE role RENAME TO role_gone");
    }
    for (std::size_t i = 0; i < burst + 5; ++i) {
        const auto failed = exchange(5001);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->status, data_status::exception);
    }
    {
        sql_connection_proxy lease;
        lease->execute("ALTER TABLE role_gone RENAME TO role");
    }
    stop_server();
    const std::string errors = log_text("error");
    EXPECT_LE(test::count_of(errors, "SQL: SELECT 1 FROM role AS r"), burst) << errors;
    EXPECT_EQ(test::count_of(errors, "Database failures in probe_guarded_command: "), 1u) << errors;
}

// The write of a user's activity, asked by each request, fails while the database is out of
// reach; the user may ask again and again: its lines are bounded. The first failure is written
// whole, and the writes went on failing past the bound (each tried, not dropped unasked).
TEST_F(command_frame_fixture, a_failed_write_of_a_users_activity_is_bounded)
{
    const std::size_t burst = log_bounds::lines_per_period;
    ASSERT_TRUE(exchange(probe_fast_clock));
    {
        sql_connection_proxy lease;
        lease->execute("ALTER TABLE user RENAME TO user_gone");
    }
    // Requests close together may share one write, and on a slow machine a few writes may
    // stand for them all: each exchange waits for a write's failure before the next.
    for (std::size_t i = 0; i < 8 * burst; ++i) {
        const auto before = bounded_events("User activity unwritten");
        ASSERT_TRUE(exchange(probe_answer_early));
        ASSERT_TRUE(test::eventually([&] { return bounded_events("User activity unwritten") > before; })) << i;
    }
    drain_server_strand();
    const auto events = bounded_events("User activity unwritten");
    stop_server();
    const std::string errors = log_text("error");
    EXPECT_LE(test::count_of(errors, "SQL: UPDATE user SET active"), burst) << errors;
    EXPECT_GE(test::count_of(errors, "SQL: UPDATE user SET active"), 1u) << errors;
    EXPECT_GE(test::count_of(errors, "no such table: user"), 1u) << errors;
    EXPECT_GT(events, burst);
}

// A stranger's handshake looks its keys up among the users, which fails while the database is
// out of reach; new keys cost a client next to nothing: the lines are bounded.
TEST_F(command_frame_fixture, a_handshake_whose_user_cannot_be_read_is_bounded)
{
    const std::size_t burst = log_bounds::lines_per_period;
    {
        sql_connection_proxy lease;
        lease->execute("ALTER TABLE user RENAME TO user_gone");
    }
    for (std::size_t i = 0; i < burst + 5; ++i) {
        test::test_client stranger;
        stranger.connect(port);
        EXPECT_EQ(stranger.handshake(), static_cast<std::uint8_t>(socket_error::exception));
    }
    // Every handshake read and failed: its lines counted, the first written whole.
    EXPECT_GE(bounded_events("Users unread at a handshake"), burst + 5);
    stop_server();
    const std::string errors = log_text("error");
    EXPECT_LE(test::count_of(errors, "no such table: user"), burst) << errors;
    EXPECT_GE(test::count_of(errors, "no such table: user"), 1u) << errors;
}

// A post that conflicts with another of the caller's is answered 2 like a failure of ours, but
// the client can send it in a loop: its line is bounded.
TEST_F(command_frame_fixture, conflicting_posts_are_bounded)
{
    const std::size_t burst = log_bounds::lines_per_period;
    for (std::size_t i = 0; i < burst + 5; ++i) {
        const auto refused = exchange(probe_conflict);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, data_status::exception);
    }
    stop_server();
    const std::string errors = log_text("error");
    EXPECT_EQ(test::count_of(errors, "Exception in probe_read_command ("), burst) << errors;
    EXPECT_EQ(test::count_of(errors, "Exception in probe_read_command: 5 more lines held back"), 1u) << errors;
}

// Every routed command, through the real dispatcher, with a sample request: one answer and
// one read again. A routed type without a sample fails here, so each new command brings one.
// A request about channel 1 (and role 1 or user 1, where it names one).
template <class Request>
std::shared_ptr<Request> channel_sample()
{
    auto request = std::make_shared<Request>();
    request->channel_id = 1;
    if constexpr (requires { request->role_id; })
        request->role_id = 1;
    if constexpr (requires { request->user_id; })
        request->user_id = 1;
    return request;
}

// A request about text 1 (and its attachment 1, where it names one).
template <class Request>
std::shared_ptr<Request> text_sample()
{
    auto request = std::make_shared<Request>();
    if constexpr (requires { request->quantum_id; })
        request->quantum_id = 1;
    if constexpr (requires { request->text_id; })
        request->text_id = 1;
    if constexpr (requires { request->text_file_id; })
        request->text_file_id = 1;
    if constexpr (requires { request->file_id; })
        request->file_id = 1;
    return request;
}

// A request about note 1 (and its file 1, where it names one).
template <class Request>
std::shared_ptr<Request> note_sample()
{
    auto request = std::make_shared<Request>();
    request->note_id = 1;
    if constexpr (requires { request->file_id; })
        request->file_id = 1;
    return request;
}

// A request about room 1 (and its text 1 and attachment 1, where it names them).
template <class Request>
std::shared_ptr<Request> room_text_sample()
{
    auto request = std::make_shared<Request>();
    request->channel_id = 1;
    request->room_id = 1;
    if constexpr (requires { request->text_id; })
        request->text_id = 1;
    if constexpr (requires { request->file_id; })
        request->file_id = 1;
    return request;
}

// A request about a user named by id, or by hash when the id is 0.
template <class Request>
std::shared_ptr<Request> user_sample(std::uint64_t id, const char* hash = "")
{
    auto request = std::make_shared<Request>();
    request->user_id = id;
    request->user_hash = hash;
    return request;
}

// A request about room 1 (and user 1, where it names one).
template <class Request>
std::shared_ptr<Request> room_sample()
{
    auto request = std::make_shared<Request>();
    request->room_id = 1;
    if constexpr (requires { request->user_id; })
        request->user_id = 1;
    return request;
}

// A request about file or folder 1 of room 1.
template <class Request>
std::shared_ptr<Request> room_file_sample()
{
    auto request = std::make_shared<Request>();
    request->room_id = 1;
    if constexpr (requires { request->file_id; })
        request->file_id = 1;
    if constexpr (requires { request->folder_id; })
        request->folder_id = 1;
    return request;
}

// A request about the client's text 1 with user 1 (and its attachment 1, where it names one).
template <class Request>
std::shared_ptr<Request> user_text_sample()
{
    auto request = user_sample<Request>(1);
    request->text_id = 1;
    if constexpr (requires { request->file_id; })
        request->file_id = 1;
    return request;
}

// A user without the rights cycles through the commands that need them, each refused with 3
// more often than its own bound lets through: every command's line is held to its bound, and
// all of them together to the audit level's, whose count is one line at the stop. The user's
// name, which the client chose, is escaped in every line.
TEST_F(command_frame_fixture, a_cycle_through_refused_commands_is_held_to_the_level_bound)
{
    test::test_client other;
    other.connect(port);
    ASSERT_EQ(other.handshake(), 0);
    ASSERT_TRUE(other.ping());
    machine->get_session(other.socket->session_id)->session_entity->get<user_component>()->set_name(
        "e\x1b[2J\x07\nforged\xc2\x9b\\x0a");
    const std::string shown = "e\\x1b[2J\\x07\\x0aforged\\xc2\\x9b\\\\x0a";

    const std::vector<std::pair<const char*, std::function<std::shared_ptr<data_request>()>>> commands = {
        {"server_edit_command", [] {
             auto request = std::make_shared<server_edit_request>();
             request->mask = server_edit_request::mask_name;
             request->name = "sample";
             return request;
         }},
        {"server_get_blacklist_command", [] { return std::make_shared<server_get_blacklist_request>(); }},
        {"server_get_whitelist_command", [] { return std::make_shared<server_get_whitelist_request>(); }},
        {"server_get_role_users_command", [] {
             auto request = std::make_shared<server_get_role_users_request>();
             request->role_id = 1;
             return request;
         }},
        {"server_edit_role_command", [] {
             auto request = std::make_shared<server_edit_role_request>();
             request->role_id = 3;
             request->mask = server_edit_role_request::mask_color;
             return request;
         }},
        {"server_remove_role_command", [] {
             auto request = std::make_shared<server_remove_role_request>();
             request->role_id = 3;
             return request;
         }},
        {"user_remove_command", [] { return user_sample<user_remove_request>(999); }},
        {"user_add_role_command", [] {
             auto request = user_sample<user_add_role_request>(1);
             request->role_id = 1;
             return request;
         }},
        {"user_remove_role_command", [] {
             auto request = user_sample<user_remove_role_request>(1);
             request->role_id = 1;
             return request;
         }},
        {"user_add_blacklist_command", [] { return user_sample<user_add_blacklist_request>(0, "sample"); }},
        {"user_remove_blacklist_command", [] { return user_sample<user_remove_blacklist_request>(0, "sample"); }},
        {"user_add_whitelist_command", [] { return user_sample<user_add_whitelist_request>(0, "sample"); }},
        {"user_remove_whitelist_command", [] { return user_sample<user_remove_whitelist_request>(0, "sample"); }},
    };
    const std::size_t burst = log_bounds::lines_per_period;
    const std::size_t level = log_bounds::level_lines_per_period;
    const std::size_t rounds = burst + 1;
    ASSERT_GT(commands.size() * burst, level) << "past the level's bound within the commands' own";
    for (std::size_t round = 0; round < rounds; ++round)
        for (const auto& [name, make] : commands) {
            SCOPED_TRACE(name);
            const auto request = make();
            request->id = 1;
            const auto answer =
                std::dynamic_pointer_cast<data_response>(test::read_answer(other.socket->write_read(request->serialize())));
            ASSERT_TRUE(answer);
            ASSERT_EQ(answer->status, data_status::invalid_access);
        }
    stop_server();

    const std::string audit = log_text("audit");
    std::size_t lines = 0;
    for (const auto& [name, make] : commands) {
        SCOPED_TRACE(name);
        const std::string line = std::string("Invalid Access in ") + name + " (" + shown + ")\n";
        EXPECT_LE(test::count_of(audit, line), burst);
        lines += test::count_of(audit, line);
        // Past the level's bound: each command's count is part of the level's.
        EXPECT_EQ(test::count_of(audit, std::string("Invalid Access in ") + name + ": "), 0u) << audit;
    }
    EXPECT_EQ(lines, level) << audit;
    const std::string summary =
        log_bounds::summary_text(log_bounds::level_kind(log_level::audit), commands.size() * rounds - level);
    EXPECT_EQ(test::count_of(audit, summary + "\n"), 1u) << audit;
    for (const std::string raw : {"\x1b", "\x07", "\nforged", "\xc2\x9b"})
        EXPECT_EQ(audit.find(raw), std::string::npos);
}

// A burst of refusals is told when its period ends, without another refusal and without a
// stop: the operator sees its size within the period. Each of the burst's events is a line or
// counted in a summary, whatever the period in which it fell.
TEST_F(command_frame_fixture, a_burst_of_refusals_is_told_when_its_period_ends)
{
    auto& bounds = owner->get<log_component>()->bounds();
    bounds.configure(log_bounds::level_lines_per_period, std::chrono::seconds(2));
    // Refusals until a period holds one back: on a loaded machine the first lines may fill a
    // period that ends before the bound is passed, and a new one starts. Each is logged
    // before its answer leaves, so the held count shows once the answer is here.
    std::size_t each = 0;
    const auto refuse = [&] {
        const auto refused = exchange(probe_refuse);
        ++each;
        return refused && refused->status == data_status::invalid_access;
    };
    bool held = false;
    while (!held && each < 50 * log_bounds::lines_per_period) {
        ASSERT_TRUE(refuse());
        held = bounds.next_end().has_value();
    }
    ASSERT_TRUE(held) << "no period held a refusal back";
    // A few more, in that period or the next.
    for (int more = 0; more < 4; ++more)
        ASSERT_TRUE(refuse());
    const std::string line = "Invalid Access in probe_read_command (";
    const std::string summary = "Invalid Access in probe_read_command: ";
    // The lines and the counts the summaries tell.
    const auto accounted = [&] {
        const std::string audit = log_text("audit");
        std::size_t total = test::count_of(audit, line);
        for (auto at = audit.find(summary); at != std::string::npos; at = audit.find(summary, at + 1))
            total += std::stoul(audit.substr(at + summary.size()));
        return total;
    };
    EXPECT_TRUE(test::eventually([&] { return accounted() == each; })) << log_text("audit");
    EXPECT_NE(log_text("audit").find(summary), std::string::npos);
}

TEST_F(command_frame_fixture, every_routed_type_answers_once)
{
    const std::map<std::pair<std::uint16_t, std::uint16_t>, std::function<std::shared_ptr<data_request>()>> samples = {
        {{code(data_area::server), code(data_type::ping)}, [] { return std::make_shared<server_ping_request>(); }},
        {{code(data_area::server), code(data_type::join)},
         [] {
             auto join = std::make_shared<server_join_request>();
             join->name = "sample";
             return join;
         }},
        {{code(data_area::server), code(data_type::add_token)},
         [] { return std::make_shared<server_add_token_request>(); }},
        {{code(data_area::server), code(data_type::edit_state)},
         [] {
             auto edit = std::make_shared<server_edit_state_request>();
             edit->mask = server_edit_state_request::mask_muted;
             return edit;
         }},
        {{code(data_area::server), code(data_type::get)}, [] { return std::make_shared<server_get_request>(); }},
        {{code(data_area::server), code(data_type::edit)},
         [] {
             auto edit = std::make_shared<server_edit_request>();
             edit->mask = server_edit_request::mask_name;
             edit->name = "sample";
             return edit;
         }},
        {{code(data_area::server), code(data_type::get_image)},
         [] { return std::make_shared<server_get_image_request>(); }},
        // Server texts.
        {{code(data_area::server), code(data_type::add_text)},
         [] {
             auto request = std::make_shared<server_add_text_request>();
             request->text = "x";
             return request;
         }},
        {{code(data_area::server), code(data_type::edit_text)},
         [] {
             auto request = std::make_shared<server_edit_text_request>();
             request->text_id = 1;
             request->mask = server_edit_text_request::mask_text;
             request->text = "x";
             return request;
         }},
        {{code(data_area::server), code(data_type::remove_text)},
         [] { return text_sample<server_remove_text_request>(); }},
        {{code(data_area::server), code(data_type::remove_texts)},
         [] { return std::make_shared<server_remove_texts_request>(); }},
        {{code(data_area::server), code(data_type::get_text)}, [] { return text_sample<server_get_text_request>(); }},
        {{code(data_area::server), code(data_type::get_texts)},
         [] {
             auto request = std::make_shared<server_get_texts_request>();
             request->text_id = 1;
             return request;
         }},
        {{code(data_area::server), code(data_type::get_text_file)},
         [] { return text_sample<server_get_text_file_request>(); }},
        {{code(data_area::server), code(data_type::get_text_file_data)},
         [] {
             auto request = text_sample<server_get_text_file_data_request>();
             request->size = 1;
             return request;
         }},
        {{code(data_area::server), code(data_type::get_text_file_image)},
         [] { return text_sample<server_get_text_file_image_request>(); }},
        // Roles and access lists.
        {{code(data_area::server), code(data_type::get_role)},
         [] {
             auto request = std::make_shared<server_get_role_request>();
             request->role_id = 1;
             return request;
         }},
        {{code(data_area::server), code(data_type::get_roles)},
         [] { return std::make_shared<server_get_roles_request>(); }},
        {{code(data_area::server), code(data_type::get_role_users)},
         [] {
             auto request = std::make_shared<server_get_role_users_request>();
             request->role_id = 1;
             return request;
         }},
        {{code(data_area::server), code(data_type::get_blacklist)},
         [] { return std::make_shared<server_get_blacklist_request>(); }},
        {{code(data_area::server), code(data_type::get_whitelist)},
         [] { return std::make_shared<server_get_whitelist_request>(); }},
        {{code(data_area::server), code(data_type::add_role)},
         [] {
             auto request = std::make_shared<server_add_role_request>();
             request->name = "sample";
             return request;
         }},
        {{code(data_area::server), code(data_type::edit_role)},
         [] {
             auto request = std::make_shared<server_edit_role_request>();
             request->role_id = 3;
             request->mask = server_edit_role_request::mask_color;
             return request;
         }},
        {{code(data_area::server), code(data_type::remove_role)},
         [] {
             auto request = std::make_shared<server_remove_role_request>();
             request->role_id = 3;
             return request;
         }},
        {{code(data_area::server), code(data_type::get_users)},
         [] { return std::make_shared<server_get_users_request>(); }},
        {{code(data_area::server), code(data_type::search_users)},
         [] {
             auto request = std::make_shared<server_search_users_request>();
             request->text = "a";
             return request;
         }},
        {{code(data_area::server), code(data_type::get_channels)},
         [] { return std::make_shared<server_get_channels_request>(); }},
        {{code(data_area::server), code(data_type::get_chats)},
         [] { return std::make_shared<server_get_chats_request>(); }},
        {{code(data_area::server), code(data_type::get_notes)},
         [] { return std::make_shared<server_get_notes_request>(); }},
        // Notes.
        {{code(data_area::note), code(data_type::add)},
         [] {
             auto request = std::make_shared<note_add_request>();
             request->text = "x";
             return request;
         }},
        {{code(data_area::note), code(data_type::edit)},
         [] {
             auto request = note_sample<note_edit_request>();
             request->mask = note_edit_request::mask_name;
             request->name = "x";
             return request;
         }},
        {{code(data_area::note), code(data_type::remove)}, [] { return note_sample<note_remove_request>(); }},
        {{code(data_area::note), code(data_type::get)}, [] { return note_sample<note_get_request>(); }},
        {{code(data_area::note), code(data_type::get_image)}, [] { return note_sample<note_get_image_request>(); }},
        {{code(data_area::note), code(data_type::add_file)},
         [] {
             auto request = note_sample<note_add_file_request>();
             request->file_id = 0;
             request->hash = std::string(64, 'h');
             request->name = "x";
             request->size = 1;
             request->upload_size = 1;
             return request;
         }},
        {{code(data_area::note), code(data_type::remove_file)},
         [] { return note_sample<note_remove_file_request>(); }},
        {{code(data_area::note), code(data_type::get_file)}, [] { return note_sample<note_get_file_request>(); }},
        {{code(data_area::note), code(data_type::get_file_data)},
         [] {
             auto request = note_sample<note_get_file_data_request>();
             request->chunk_size = 1;
             return request;
         }},
        {{code(data_area::note), code(data_type::get_file_image)},
         [] { return note_sample<note_get_file_image_request>(); }},
        // Users: user 1 is the client; user 999 does not exist.
        {{code(data_area::user), code(data_type::get)}, [] { return user_sample<user_get_request>(1); }},
        {{code(data_area::user), code(data_type::get_image)}, [] { return user_sample<user_get_image_request>(1); }},
        {{code(data_area::user), code(data_type::edit)},
         [] {
             auto request = std::make_shared<user_edit_request>();
             request->mask = 0x80;
             request->name = "sample";
             return request;
         }},
        {{code(data_area::user), code(data_type::edit_state)},
         [] {
             auto request = user_sample<user_edit_state_request>(1);
             request->mask = 0x3;
             return request;
         }},
        {{code(data_area::user), code(data_type::remove)}, [] { return user_sample<user_remove_request>(999); }},
        {{code(data_area::user), code(data_type::add_role)},
         [] {
             auto request = user_sample<user_add_role_request>(1);
             request->role_id = 1;
             return request;
         }},
        {{code(data_area::user), code(data_type::remove_role)},
         [] {
             auto request = user_sample<user_remove_role_request>(1);
             request->role_id = 1;
             return request;
         }},
        {{code(data_area::user), code(data_type::add_blacklist)},
         [] { return user_sample<user_add_blacklist_request>(0, "sample"); }},
        {{code(data_area::user), code(data_type::remove_blacklist)},
         [] { return user_sample<user_remove_blacklist_request>(0, "sample"); }},
        {{code(data_area::user), code(data_type::add_whitelist)},
         [] { return user_sample<user_add_whitelist_request>(0, "sample"); }},
        {{code(data_area::user), code(data_type::remove_whitelist)},
         [] { return user_sample<user_remove_whitelist_request>(0, "sample"); }},
        // Direct texts: text 1 and its attachment 1 are not the client's.
        {{code(data_area::user), code(data_type::add_text)},
         [] {
             auto request = user_sample<user_add_text_request>(999);
             request->text = "x";
             return request;
         }},
        {{code(data_area::user), code(data_type::edit_text)},
         [] {
             auto request = user_text_sample<user_edit_text_request>();
             request->set_text(true);
             request->text = "x";
             return request;
         }},
        {{code(data_area::user), code(data_type::get_text)}, [] { return user_text_sample<user_get_text_request>(); }},
        {{code(data_area::user), code(data_type::get_texts)},
         [] {
             auto request = user_sample<user_get_texts_request>(1);
             request->direction = 3;
             return request;
         }},
        {{code(data_area::user), code(data_type::remove_text)},
         [] { return user_text_sample<user_remove_text_request>(); }},
        {{code(data_area::user), code(data_type::remove_texts)},
         [] { return user_sample<user_remove_texts_request>(1); }},
        {{code(data_area::user), code(data_type::get_text_file)},
         [] { return user_text_sample<user_get_text_file_request>(); }},
        {{code(data_area::user), code(data_type::get_text_file_data)},
         [] {
             auto request = user_text_sample<user_get_text_file_data_request>();
             request->chunk_size = 1;
             return request;
         }},
        {{code(data_area::user), code(data_type::get_text_file_image)},
         [] { return user_text_sample<user_get_text_file_image_request>(); }},
        // Channels.
        {{code(data_area::channel), code(data_type::add)},
         [] {
             auto request = std::make_shared<channel_add_request>();
             request->name = "sample";
             return request;
         }},
        {{code(data_area::channel), code(data_type::edit)},
         [] {
             auto request = channel_sample<channel_edit_request>();
             request->mask = channel_edit_request::mask_name;
             request->name = "sample";
             return request;
         }},
        {{code(data_area::channel), code(data_type::edit_state)},
         [] {
             auto request = channel_sample<channel_edit_state_request>();
             request->mask = channel_edit_state_request::mask_muted;
             return request;
         }},
        {{code(data_area::channel), code(data_type::add_role)},
         [] { return channel_sample<channel_add_role_request>(); }},
        {{code(data_area::channel), code(data_type::remove_role)},
         [] { return channel_sample<channel_remove_role_request>(); }},
        {{code(data_area::channel), code(data_type::add_user)},
         [] { return channel_sample<channel_add_user_request>(); }},
        {{code(data_area::channel), code(data_type::remove_user)},
         [] { return channel_sample<channel_remove_user_request>(); }},
        {{code(data_area::channel), code(data_type::remove)}, [] { return channel_sample<channel_remove_request>(); }},
        {{code(data_area::channel), code(data_type::get)}, [] { return channel_sample<channel_get_request>(); }},
        {{code(data_area::channel), code(data_type::get_image)},
         [] { return channel_sample<channel_get_image_request>(); }},
        {{code(data_area::channel), code(data_type::get_rooms)},
         [] { return channel_sample<channel_get_rooms_request>(); }},
        // Rooms and room voice: room 1 does not exist.
        {{code(data_area::room), code(data_type::add)},
         [] {
             auto request = std::make_shared<room_add_request>();
             request->channel_id = 1;
             request->name = "sample";
             request->room_type = 1;
             return request;
         }},
        {{code(data_area::room), code(data_type::edit)},
         [] {
             auto request = room_sample<room_edit_request>();
             request->mask = 0x1000;
             return request;
         }},
        {{code(data_area::room), code(data_type::edit_state)},
         [] {
             auto request = room_sample<room_edit_state_request>();
             request->mask = 1;
             return request;
         }},
        {{code(data_area::room), code(data_type::get)}, [] { return room_sample<room_get_request>(); }},
        {{code(data_area::room), code(data_type::get_image)}, [] { return room_sample<room_get_image_request>(); }},
        {{code(data_area::room), code(data_type::remove)}, [] { return room_sample<room_remove_request>(); }},
        {{code(data_area::room), code(data_type::add_voip_user)},
         [] { return room_sample<room_add_voip_user_request>(); }},
        {{code(data_area::room), code(data_type::get_voip_users)},
         [] { return room_sample<room_get_voip_users_request>(); }},
        {{code(data_area::room), code(data_type::mute_voip_user)},
         [] { return room_sample<room_mute_voip_user_request>(); }},
        {{code(data_area::room), code(data_type::remove_voip_user)},
         [] { return room_sample<room_remove_voip_user_request>(); }},
        // Room texts.
        {{code(data_area::room), code(data_type::add_text)},
         [] {
             auto request = room_text_sample<room_add_text_request>();
             request->text_id = 0;
             request->text = "x";
             return request;
         }},
        {{code(data_area::room), code(data_type::edit_text)},
         [] {
             auto request = room_text_sample<room_edit_text_request>();
             request->mask = 8;
             request->text = "x";
             return request;
         }},
        {{code(data_area::room), code(data_type::remove_text)}, [] { return room_text_sample<room_remove_text_request>(); }},
        {{code(data_area::room), code(data_type::get_text)}, [] { return room_text_sample<room_get_text_request>(); }},
        {{code(data_area::room), code(data_type::get_texts)},
         [] {
             auto request = room_text_sample<room_get_texts_request>();
             request->direction = room_get_texts_request::both;
             return request;
         }},
        {{code(data_area::room), code(data_type::search_texts)},
         [] {
             auto request = room_text_sample<room_search_texts_request>();
             request->text = "x";
             return request;
         }},
        {{code(data_area::room), code(data_type::get_text_file)},
         [] { return room_text_sample<room_get_text_file_request>(); }},
        {{code(data_area::room), code(data_type::get_text_file_image)},
         [] { return room_text_sample<room_get_text_file_image_request>(); }},
        {{code(data_area::room), code(data_type::get_text_file_data)},
         [] {
             auto request = room_text_sample<room_get_text_file_data_request>();
             request->chunk_size = 1;
             return request;
         }},
        {{code(data_area::room), code(data_type::get_text_file_audio)},
         [] {
             auto request = room_text_sample<room_get_text_file_audio_request>();
             request->bit_rate = -1000;
             request->buffer_duration = 60;
             request->frame_duration = 20;
             return request;
         }},
        // Room files and folders.
        {{code(data_area::room), code(data_type::add_file)},
         [] {
             // Into folder 1, which the room does not hold: refused before any byte.
             auto request = room_file_sample<room_add_file_request>();
             request->file_id = 0;
             request->hash = std::string(64, 'h');
             request->name = "sample";
             request->size = 1;
             request->upload_size = 1;
             return request;
         }},
        {{code(data_area::room), code(data_type::edit_file)},
         [] {
             auto request = room_file_sample<room_edit_file_request>();
             request->mask = 1;
             request->name = "sample";
             return request;
         }},
        {{code(data_area::room), code(data_type::get_file)}, [] { return room_file_sample<room_get_file_request>(); }},
        {{code(data_area::room), code(data_type::get_file_image)},
         [] { return room_file_sample<room_get_file_image_request>(); }},
        {{code(data_area::room), code(data_type::get_files)}, [] { return room_file_sample<room_get_files_request>(); }},
        {{code(data_area::room), code(data_type::get_folders)},
         [] { return room_file_sample<room_get_folders_request>(); }},
        {{code(data_area::room), code(data_type::get_files_folders)},
         [] { return room_file_sample<room_get_files_folders_request>(); }},
        {{code(data_area::room), code(data_type::search_files)},
         [] { return room_file_sample<room_search_files_request>(); }},
        {{code(data_area::room), code(data_type::search_folders)},
         [] { return room_file_sample<room_search_folders_request>(); }},
        {{code(data_area::room), code(data_type::search_files_folders)},
         [] { return room_file_sample<room_search_files_folders_request>(); }},
        {{code(data_area::room), code(data_type::add_folder)},
         [] {
             auto request = room_file_sample<room_add_folder_request>();
             request->folder_id = 0;
             request->name = "sample";
             return request;
         }},
        {{code(data_area::room), code(data_type::edit_folder)},
         [] {
             auto request = room_file_sample<room_edit_folder_request>();
             request->mask = 1u << 5;
             request->name = "sample";
             return request;
         }},
        {{code(data_area::room), code(data_type::get_folder)},
         [] { return room_file_sample<room_get_folder_request>(); }},
        {{code(data_area::room), code(data_type::get_folder_image)},
         [] { return room_file_sample<room_get_folder_image_request>(); }},
        {{code(data_area::room), code(data_type::remove_file)},
         [] { return room_file_sample<room_remove_file_request>(); }},
        {{code(data_area::room), code(data_type::remove_folder)},
         [] { return room_file_sample<room_remove_folder_request>(); }},
        {{code(data_area::room), code(data_type::get_file_data)},
         [] {
             auto request = room_file_sample<room_get_file_data_request>();
             request->chunk_size = 1;
             return request;
         }},
        {{code(data_area::room), code(data_type::get_file_audio)},
         [] {
             auto request = room_file_sample<room_get_file_audio_request>();
             request->bit_rate = -1000;
             request->buffer_duration = 60;
             request->frame_duration = 20;
             return request;
         }},
        {{code(data_area::quantum), code(data_type::ping)}, [] { return text_sample<quantum_ping_request>(); }},
        {{code(data_area::quantum), code(data_type::remove)}, [] { return text_sample<quantum_remove_request>(); }},
        {{code(data_area::quantum), code(data_type::add_user)}, [] { return text_sample<quantum_add_user_request>(); }},
        {{code(data_area::quantum), code(data_type::get_users)},
         [] { return text_sample<quantum_get_users_request>(); }},
        {{code(data_area::quantum), code(data_type::remove_user)},
         [] { return text_sample<quantum_remove_user_request>(); }},
        {{code(data_area::quantum), code(data_type::add_text)},
         [] {
             auto request = text_sample<quantum_add_text_request>();
             request->text_id = 0;
             request->text = "sample";
             return request;
         }},
        {{code(data_area::quantum), code(data_type::edit_text)},
         [] {
             auto request = text_sample<quantum_edit_text_request>();
             request->set_text(true);
             request->text = "sample";
             return request;
         }},
        {{code(data_area::quantum), code(data_type::get_text)}, [] { return text_sample<quantum_get_text_request>(); }},
        {{code(data_area::quantum), code(data_type::get_texts)},
         [] { return text_sample<quantum_get_texts_request>(); }},
        {{code(data_area::quantum), code(data_type::remove_text)},
         [] { return text_sample<quantum_remove_text_request>(); }},
        // No client can send this type: the seam takes the next quantum request as one.
        {{code(data_area::quantum), code(data_type::remove_texts)},
         [this] {
             probe->real.next_remove_texts = true;
             return text_sample<quantum_get_users_request>();
         }},
        {{code(data_area::quantum), code(data_type::get_text_file)},
         [] { return text_sample<quantum_get_text_file_request>(); }},
        {{code(data_area::quantum), code(data_type::get_text_file_data)},
         [] {
             auto request = text_sample<quantum_get_text_file_data_request>();
             request->chunk_size = 4;
             return request;
         }},
        {{code(data_area::quantum), code(data_type::get_text_file_image)},
         [] { return text_sample<quantum_get_text_file_image_request>(); }},
    };
    const std::pair<data_area, std::span<const command_route>> areas[] = {
        {data_area::channel, channel_commands()}, {data_area::note, note_commands()}, {data_area::room, room_commands()},
        {data_area::server, server_commands()},   {data_area::user, user_commands()},
        {data_area::quantum, quantum_commands()}};
    // Each sample with the database whole, then with every table gone: one answer either way.
    for (const bool tables_dropped : {false, true}) {
        if (tables_dropped) {
            sql_connection_proxy lease;
            lease->execute("PRAGMA foreign_keys = OFF");
            const auto& tables = sql_schema_tables();
            for (auto table = tables.rbegin(); table != tables.rend(); ++table)
                lease->execute("DROP TABLE IF EXISTS " + std::string(*table));
        }
        for (const auto& [area, routes] : areas) {
            for (const auto& row : routes) {
                SCOPED_TRACE(std::to_string(code(area)) + "/" + std::to_string(row.type) +
                             (tables_dropped ? ", tables dropped" : ""));
                const auto sample = samples.find({code(area), row.type});
                ASSERT_NE(sample, samples.end()) << "a routed type without a sample request";
                const auto request = sample->second();
                request->id = device;
                const auto answer = test::read_answer(client.socket->write_read(request->serialize()));
                ASSERT_TRUE(answer);
                EXPECT_EQ(answer->kind, code(data_kind::response));
                EXPECT_EQ(answer->type, row.type);
                ping();
            }
        }
    }
}

// Anything that no command takes (a type no table routes, in every area and the quantum area
// in the shipped dispatcher; a response or a notify; an attachment header outside an upload)
// is logged and ends the connection: nothing would answer it, so a client waiting on it
// learns at once instead of at the idle sweep. The channel and note areas build a request of
// every type they route and no other, so there the frame is refused as it is read.
TEST_F(command_frame_fixture, anything_no_command_takes_closes_the_connection)
{
    owner->set(type_key<command_component>, std::make_shared<command_component_impl>(owner));
    const auto retyped = [](auto request, std::uint16_t type) {
        request->type = type;
        return request;
    };
    const struct
    {
        const char* name;
        std::function<std::shared_ptr<data>()> frame;
        const char* level;
        const char* line;
    } cases[] = {
        {"channel type the area does not have",
         [&] {
             auto request = std::make_shared<channel_get_request>();
             request->channel_id = 1;
             return retyped(request, code(data_type::get_text));
         },
         "error", "TCP async_read exception 'Invalid: "},
        {"note type the area does not have",
         [&] {
             auto request = std::make_shared<note_get_request>();
             request->note_id = 1;
             return retyped(request, code(data_type::get_note));
         },
         "error", "TCP async_read exception 'Invalid: "},
        {"room voice data over TCP",
         [] {
             auto request = std::make_shared<room_add_voip_user_data_request>();
             request->room_id = 1;
             return request;
         },
         "audit", "TCP invalid room type 'add_voip_user_data' from"},
        {"attachment header outside an upload",
         [] {
             auto header = std::make_shared<room_add_text_file_request>();
             header->room_id = 1;
             header->text_id = 1;
             header->file_id = 1;
             header->hash = std::string(64, 'h');
             header->name = "a.bin";
             header->size = 1;
             header->upload_size = 1;
             return header;
         },
         "audit", "TCP invalid room type 'add_text_file' from"},
        {"server attachment removal",
         [] {
             auto request = std::make_shared<server_remove_text_file_request>();
             request->text_id = 1;
             request->text_file_id = 1;
             return request;
         },
         "audit", "TCP invalid server type '' from"},
        {"user attachment removal",
         [] {
             auto request = std::make_shared<user_remove_text_file_request>();
             request->user_id = 1;
             request->text_id = 1;
             request->file_id = 1;
             return request;
         },
         "audit", "TCP invalid user type '' from"},
        {"quantum request", [] { return text_sample<quantum_ping_request>(); }, "audit",
         "TCP invalid category 'quantum' from"},
        {"push gateway request",
         [] {
             auto request = std::make_shared<fcm_add_request>();
             request->payload = "p";
             request->user_hash = "u";
             request->platform = 1;
             request->token = "t";
             request->payload_type = fcm_add_request::user_payload;
             return request;
         },
         "audit", "TCP invalid category 'fcm' from"},
        {"response", [] { return std::make_shared<server_ping_response>(); }, "error",
         "TCP invalid data 'ping' from"},
        {"notify",
         [] {
             auto notify = probe_notice().notify;
             notify->id = device;
             return notify;
         },
         "error", "TCP invalid data 'remove_voip_user' from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::test_client sender;
        sender.connect(port);
        ASSERT_EQ(sender.handshake(), 0);
        ASSERT_TRUE(sender.ping());
        const auto message = c.frame();
        message->id = device;
        sender.socket->write(message->serialize());
        // The server's close ends the read at once; a connection left open would end it only at
        // the client's own deadline, as an abort.
        boost::system::error_code ended;
        try {
            static_cast<void>(sender.socket->read());
        } catch (const boost::system::system_error& e) {
            ended = e.code();
        }
        EXPECT_TRUE(ended == boost::asio::error::eof || ended == boost::asio::error::connection_reset)
            << ended.message();
        EXPECT_NE(log_text(c.level).find(c.line), std::string::npos);
    }
}

// A change that fails leaves nothing of its transaction behind; one that commits does.
// The claims that keep accepted attachments end once the rows naming them are committed, on
// the strand, before the answer, whoever else still holds the attachments: a removal of those
// rows right after the answer finds the files unclaimed and takes them.
TEST_F(command_frame_fixture, a_committed_change_ends_the_claims_of_its_attachments)
{
    EXPECT_EQ(exchange(probe_claims_committed)->status, data_status::none);
    EXPECT_EQ(config_name(), "claimed");
    ASSERT_TRUE(lingering);
    ASSERT_EQ(lingering->size(), 1u);
    EXPECT_FALSE(is_file_claimed(probe_file));
    EXPECT_FALSE(is_file_claimed(probe_image));
    lingering.reset();
}

TEST_F(command_frame_fixture, a_failed_change_rolls_back)
{
    const std::string before = config_name();
    ASSERT_NE(before, "changed");
    EXPECT_EQ(exchange(probe_change_rolls_back)->status, data_status::exception);
    EXPECT_EQ(config_name(), before);
    EXPECT_EQ(exchange(probe_change_ok)->status, data_status::none);
    EXPECT_EQ(config_name(), "changed");
}

} // namespace
} // namespace tav
