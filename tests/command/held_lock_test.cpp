// The server beside another connection that holds the database's write lock, as a backup or an
// operator's shell on the live file would: the work that can wait or be dropped (a new user's
// row, a user's activity, a join's row and push token) holds neither a worker nor the server
// strand for the busy timeout, and a new user whose row cannot be written is told Exception,
// not Invalid Access. What can wait is not lost: a join's write lands once the lock ends.
#include "command/command_frame.h"
#include "command/server_fixture.h"
#include "command/write_lock.h"
#include "core/async_result.h"
#include "core/clock.h"
#include "core/eventually.h"
#include "core/paths_component.h"
#include "db/sql_column.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/table/sql_util_component.h"
#include "message/data_response.h"
#include "message/data_status.h"
#include "message/server/server_get_users_request.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/user/user_data.h"
#include "message/user/user_edit_request.h"
#include "message/user/user_fieldless_messages.h"
#include "message/server/server_add_token_request.h"
#include "server/join_write_component.h"
#include "server/server_tcp_machine_component.h"
#include "server/user_component.h"
#include "server/user_map_component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tav {
namespace {

using std::chrono::steady_clock;
using test::eventually;
using test::server_fixture;
using test::test_client;
using test::write_lock;

// Holds the first answer of the named command on its thread, once the answer is handed to the
// socket and before what follows it, until released; released and unhooked whatever ends the row.
class answer_hold
{
public:
    explicit answer_hold(std::string command)
    {
        frame::set_answered_hook(
            [this, command = std::move(command), release = released_.get_future().share()](const char* name) {
                if (command == name && !held_.exchange(true)) {
                    holding_.set_value();
                    release.wait();
                }
            });
    }
    ~answer_hold()
    {
        frame::set_answered_hook({});
        release();
    }
    answer_hold(const answer_hold&) = delete;
    answer_hold& operator=(const answer_hold&) = delete;

    bool holds_within(std::chrono::seconds wait) { return held_answer_.wait_for(wait) == std::future_status::ready; }
    void release()
    {
        try {
            released_.set_value();
        } catch (const std::future_error&) {
        }
    }

private:
    std::promise<void> released_;
    std::promise<void> holding_;
    std::future<void> held_answer_ = holding_.get_future();
    std::atomic<bool> held_{false};
};

class held_lock : public server_fixture
{
protected:
    std::string root() const { return owner->get<paths_component>()->root; }

    // The status of the answer to a request sent on the client's keyed connection from the
    // device; 255 when what came back is no answer, or nothing came.
    template <class Request>
    static int status_of(test_client& client, Request& request, std::uint32_t device = 1)
    {
        request.id = device;
        try {
            const auto answer =
                std::dynamic_pointer_cast<data_response>(make_data(client.socket->write_read(request.serialize())));
            return answer ? static_cast<int>(answer->status) : 255;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "no answer within the client's time limit: " << e.what();
            return 255;
        }
    }

    // The user's id once the client joined with that name, avatar and push token (platform 2);
    // 0, the failure added, when the join was not answered 0.
    static std::uint64_t join(test_client& client, const std::string& name, const std::string& token,
                              std::uint8_t avatar = 0)
    {
        server_join_request request;
        request.id = 1;
        request.name = name;
        request.avatar = avatar;
        request.token = token;
        request.platform = 2;
        try {
            const auto answer = std::dynamic_pointer_cast<server_join_response>(
                make_data(client.socket->write_read(request.serialize())));
            EXPECT_TRUE(answer && answer->status == data_status::none && answer->user);
            return answer && answer->status == data_status::none && answer->user ? answer->user->id : 0;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "no answer within the client's time limit: " << e.what();
            return 0;
        }
    }

    // The user's row as "name:avatar:active:push tokens".
    static std::string row_of(std::uint64_t user_id)
    {
        const std::string id = std::to_string(user_id);
        sql_connection_proxy lease;
        const auto query = sql_create_query(lease.get());
        return query->next_sql("SELECT name || ':' || avatar || ':' || active || ':' || (SELECT COUNT(*) FROM "
                               "fcm_token WHERE platform = 2 AND user_id = " +
                               id + ") FROM user WHERE id = " + id)
                   ? query->column(0)->get_string()
                   : std::string();
    }

    // Clients connected and keyed, each a new user.
    std::vector<std::unique_ptr<test_client>> connected(int count)
    {
        std::vector<std::unique_ptr<test_client>> clients;
        for (int i = 0; i < count; ++i) {
            clients.push_back(std::make_unique<test_client>());
            clients.back()->connect(port);
            EXPECT_EQ(clients.back()->handshake(), 0);
        }
        return clients;
    }
};

struct handshakes_case
{
    const char* name;
    unsigned workers;
    int handshakes;
};

class held_lock_handshakes : public held_lock, public ::testing::WithParamInterface<handshakes_case>
{
};

// New keys cost a client nothing, and each handshake of them writes a row. While the lock is
// held those handshakes wait on no worker: a user already in has each ping and read answered
// well within the busy timeout (a worker held by a handshake would hold its answer that long),
// and once the lock ends within the busy timeout the new users are served.
TEST_P(held_lock_handshakes, other_users_stay_served_and_the_new_ones_once_the_lock_ends)
{
    worker_threads = GetParam().workers;
    ASSERT_NO_FATAL_FAILURE(start_server());
    const auto wait = owner->get<sql_util_component>()->lock_wait();
    // Half the busy timeout: the lock ends while the handshakes may still wait for it.
    const auto hold = wait / 2;
    test_client known;
    known.connect(port);
    ASSERT_EQ(known.handshake(), 0);
    std::vector<std::unique_ptr<test_client>> strangers;
    for (int i = 0; i < GetParam().handshakes; ++i) {
        strangers.push_back(std::make_unique<test_client>());
        strangers.back()->connect(port);
    }

    write_lock lock(root());
    std::vector<test::async_result<std::uint8_t>> shaken;
    for (const auto& stranger : strangers)
        shaken.push_back(test::run_async([&client = *stranger] { return client.handshake(); }));
    const auto began = steady_clock::now();
    steady_clock::duration slowest{};
    int asked = 0;
    while (steady_clock::now() - began < hold) {
        const auto asked_at = steady_clock::now();
        if (asked % 2 == 0) {
            ASSERT_TRUE(known.ping());
        } else {
            server_get_users_request read;
            ASSERT_EQ(status_of(known, read), static_cast<int>(data_status::none));
        }
        slowest = std::max(slowest, steady_clock::now() - asked_at);
        ++asked;
    }
    lock.end();
    EXPECT_LT(slowest, wait / 2) << asked << " asked";

    for (std::size_t i = 0; i < strangers.size(); ++i) {
        SCOPED_TRACE("stranger " + std::to_string(i));
        const auto refused = shaken[i].get();
        EXPECT_EQ(refused, 0);
        if (refused == 0)
            EXPECT_TRUE(strangers[i]->ping());
    }
}

INSTANTIATE_TEST_SUITE_P(, held_lock_handshakes,
                         ::testing::Values(handshakes_case{"two_workers_two_handshakes", 2, 2},
                                           handshakes_case{"two_workers_eight_handshakes", 2, 8},
                                           handshakes_case{"four_workers_eight_handshakes", 4, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// A new user whose row the database cannot take is no one refused: it is told Exception, with
// the bounded line of the users' reads, never Invalid Access or "TCP Unauthorized". A lock
// held past the busy timeout is waited for that long, tried again, not at once; the same keys
// are served once the database takes rows again.
TEST_F(held_lock, a_new_user_the_database_cannot_take_is_told_exception)
{
    busy_timeout_ms = 400;
    ASSERT_NO_FATAL_FAILURE(start_server());
    const auto wait = owner->get<sql_util_component>()->lock_wait();
    const struct
    {
        const char* name;
        std::function<std::function<void()>()> refuse; // answers what ends the refusal
        steady_clock::duration waited;
        const char* why;
    } rows[] = {
        {"a lock held past the busy timeout",
         [&] {
             auto lock = std::make_shared<write_lock>(root());
             return [lock] { lock->end(); };
         },
         wait, "database is locked"},
        {"an insert the database refuses",
         [] {
             sql_connection_proxy lease;
             lease->execute("CREATE TRIGGER no_new_users BEFORE INSERT ON user BEGIN SELECT RAISE(ABORT, 'no new "
                            "users'); END");
             return [] {
                 sql_connection_proxy again;
                 again->execute("DROP TRIGGER no_new_users");
             };
         },
         steady_clock::duration::zero(), "no new users"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test_client stranger;
        stranger.connect(port);
        const auto ends = row.refuse();
        const auto began = steady_clock::now();
        EXPECT_EQ(stranger.handshake(), static_cast<std::uint8_t>(socket_error::exception));
        EXPECT_GE(steady_clock::now() - began, row.waited);
        ends();
        const std::string line = std::string("TCP async_read exception '") + row.why;
        EXPECT_EQ(test::count_of(log_text("error"), line), 1u) << log_text("error");

        stranger.connect(port);
        EXPECT_EQ(stranger.handshake(), 0);
        EXPECT_TRUE(stranger.ping());
    }
    EXPECT_EQ(test::count_of(log_text("audit"), "TCP Unauthorized"), 0u) << log_text("audit");
    EXPECT_EQ(bounded_events("Users unread at a handshake"), std::size(rows));
}

// A stop waits for no one else's lock: a handshake whose new user's row waits for it ends at
// once, told Exception as when the lock outlasts the wait. Once the loop drains for the stop the
// handshake tries for the lock no more (but for a try under way, that had not yet seen the
// drain): a stop that waited the lock out would try again and again until the database refused
// it work. The lock wait is far longer than any stop, loaded or not.
TEST_F(held_lock, a_stop_ends_the_wait_of_a_new_users_row)
{
    busy_timeout_ms = 60'000;
    ASSERT_NO_FATAL_FAILURE(start_server());
    const auto wait = owner->get<sql_util_component>()->lock_wait();
    std::promise<void> waiting;
    std::atomic<bool> told{false};
    std::atomic<int> tries_in_the_stop{0};
    const auto loop = owner->get<context_component>();
    set_registration_wait_hook([&] {
        if (loop->draining())
            ++tries_in_the_stop;
        if (!told.exchange(true))
            waiting.set_value();
    });
    // Removed whatever ends the test: it holds the locals above.
    const struct hook_guard
    {
        ~hook_guard() { set_registration_wait_hook({}); }
    } unhook;
    test_client stranger;
    stranger.connect(port);
    write_lock lock(root());
    auto shaken = test::run_async([&stranger] { return stranger.handshake(); });
    ASSERT_EQ(waiting.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);

    const auto began = steady_clock::now();
    stop_server();
    EXPECT_LT(steady_clock::now() - began, wait / 2);
    EXPECT_EQ(shaken.get(), static_cast<std::uint8_t>(socket_error::exception));
    EXPECT_LE(tries_in_the_stop.load(), 1);
}

// Each request of an active user asks for its activity to be written on the server strand, the
// strand every change waits for. While the lock is held that write fails at once and is not
// asked again at every request: a change waits for the lock once, whatever the number of
// active users (each write waiting its own busy timeout would hold it for all of theirs).
TEST_F(held_lock, a_change_waits_one_busy_timeout_whatever_the_number_of_active_users)
{
    busy_timeout_ms = 1000;
    ASSERT_NO_FATAL_FAILURE(start_server());
    const auto wait = owner->get<sql_util_component>()->lock_wait();
    for (const int active : {4, 16}) {
        SCOPED_TRACE(std::to_string(active) + " active users");
        const auto users = connected(active);
        write_lock lock(root());
        // The second answer of a connection comes after the first request's activity was asked.
        for (int round = 0; round < 2; ++round)
            for (const auto& user : users)
                ASSERT_TRUE(user->ping());

        user_edit_request edit;
        edit.mask = 0x80;
        edit.name = "held";
        const auto began = steady_clock::now();
        EXPECT_EQ(status_of(*users.front(), edit), static_cast<int>(data_status::exception));
        // One busy timeout, with room for a loaded machine; a write of each user waiting its own
        // would make it more than one a user.
        EXPECT_LT(steady_clock::now() - began, wait * 5 / 2);
        lock.end();
    }
}

// A join is answered at once beside a lock held past the busy timeout, and its user's row and
// push token wait for no lock on the server strand: another user's change behind four such
// joins waits one busy timeout, not one more a join. Nothing of them is lost: once the lock
// ends each row holds its join's name and avatar, active, with the token, and a device already
// in hears of each join.
TEST_F(held_lock, joins_beside_a_held_lock_hold_no_change_and_land_once_it_ends)
{
    busy_timeout_ms = 1000;
    ASSERT_NO_FATAL_FAILURE(start_server());
    const auto wait = owner->get<sql_util_component>()->lock_wait();
    const auto users = connected(5);
    auto& watcher = *users.front();
    ASSERT_NE(join(watcher, "Watcher", {}), 0u);

    write_lock lock(root());
    std::vector<std::uint64_t> joined;
    for (std::size_t i = 1; i < users.size(); ++i) {
        const auto began = steady_clock::now();
        joined.push_back(join(*users[i], "Late " + std::to_string(i), "token-" + std::to_string(i),
                              static_cast<std::uint8_t>(i)));
        EXPECT_LT(steady_clock::now() - began, wait);
    }
    user_edit_request edit;
    edit.mask = 0x80;
    edit.name = "held";
    const auto began = steady_clock::now();
    EXPECT_EQ(status_of(watcher, edit), static_cast<int>(data_status::exception));
    // One busy timeout, with room for a loaded machine.
    EXPECT_LT(steady_clock::now() - began, wait * 5 / 2);
    lock.end();

    std::set<std::uint64_t> unheard(joined.begin(), joined.end());
    for (std::size_t i = 0; i < joined.size(); ++i) {
        const std::string landed = "Late " + std::to_string(i + 1) + ":" + std::to_string(i + 1) + ":1:1";
        EXPECT_TRUE(eventually([&] { return row_of(joined[i]) == landed; })) << row_of(joined[i]);
    }
    EXPECT_TRUE(eventually([&] {
        const auto pinged = watcher.ping();
        for (const auto& message : pinged ? pinged->messages : decltype(pinged->messages){})
            if (const auto added = std::dynamic_pointer_cast<user_add_notify>(message))
                unheard.erase(added->user_id);
        return unheard.empty();
    })) << unheard.size() << " joins unheard";
}

// A change of the joined user that runs on the server strand while the join's write waits, the
// lock ending as it waits for it: the join's late write takes the user as that change left it.
// An edit of the name stays; after the user's removal the row keeps it removed and no token
// the join left waiting is stored.
TEST_F(held_lock, a_joins_late_write_keeps_what_a_change_made_meanwhile)
{
    ASSERT_NO_FATAL_FAILURE(start_server(/*admin_mode=*/true));
    const auto admin = connected(1);
    ASSERT_NE(join(*admin.front(), "Admin", {}), 0u);
    const struct
    {
        const char* name;
        const char* command;
        bool by_admin;
        std::function<std::shared_ptr<data>(std::uint64_t user_id)> change;
        std::string landed; // name:avatar:active:push tokens
    } rows[] = {
        {"an edit of the name", "user_edit_command", false,
         [](std::uint64_t) {
             auto edit = std::make_shared<user_edit_request>();
             edit->mask = 0x80;
             edit->name = "Edited";
             return edit;
         },
         "Edited:7:1:1"},
        {"the user's removal", "user_remove_command", true,
         [](std::uint64_t user_id) {
             auto removal = std::make_shared<user_remove_request>();
             removal->user_id = user_id;
             return removal;
         },
         "Joined:7:0:0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto users = connected(1);
        auto& user = *users.front();
        auto& sender = row.by_admin ? *admin.front() : user;
        std::promise<void> reached;
        std::atomic<bool> told{false};
        frame::set_change_hook([&, command = std::string(row.command)](const char* name) {
            if (command == name && !told.exchange(true))
                reached.set_value();
        });
        // Removed whatever ends the row: it holds the locals above.
        const struct hook_guard
        {
            ~hook_guard() { frame::set_change_hook({}); }
        } unhook;

        write_lock lock(root());
        const auto user_id = join(user, "Joined", "waiting", 7);
        ASSERT_NE(user_id, 0u);
        const auto change = row.change(user_id);
        auto changed = std::async(std::launch::async, [&] { return status_of(sender, *change); });
        ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        lock.end();
        EXPECT_EQ(changed.get(), static_cast<int>(data_status::none));

        EXPECT_TRUE(eventually([&] { return row_of(user_id) == row.landed; })) << row_of(user_id);
        // The row passes through that state as a write lands: the whole write is done by now.
        ASSERT_NO_FATAL_FAILURE(drain_server_strand());
        EXPECT_EQ(row_of(user_id), row.landed);
    }
}

// A join sent the moment a change of its user, sent on another connection, is answered: the
// server strand is held right after the change's answer, while the join is sent and answered. The later act stands: the row, the user's copy in memory and what another
// device hears end as the join left them (its name and avatar, active, its token), after a
// rename by the user or by an administrator and after the user's removal, which the join undoes
// as the user's next request does.
TEST_F(held_lock, a_join_answered_after_a_change_of_its_user_stands)
{
    ASSERT_NO_FATAL_FAILURE(start_server(/*admin_mode=*/true));
    const auto admins = connected(1);
    auto& admin = *admins.front();
    ASSERT_NE(join(admin, "Admin", {}), 0u);
    // The name and avatar of the user named, or of the caller for 0.
    const auto renamed = [](std::uint64_t user_id) {
        auto edit = std::make_shared<user_edit_request>();
        edit->user_id = user_id;
        edit->mask = 0x81;
        edit->avatar = 5;
        edit->name = "Renamed";
        return edit;
    };
    const struct
    {
        const char* name;
        const char* command;
        bool by_admin;
        std::function<std::shared_ptr<data>(std::uint64_t user_id)> change;
    } rows[] = {
        {"the user's rename", "user_edit_command", false, [&](std::uint64_t) { return renamed(0); }},
        {"an administrator's rename of the user", "user_edit_command", true, renamed},
        {"the user's removal", "user_remove_command", true,
         [](std::uint64_t user_id) {
             auto removal = std::make_shared<user_remove_request>();
             removal->user_id = user_id;
             return removal;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto users = connected(1);
        auto& user = *users.front();
        // The user's other device: a connection's next request is read only once the task that
        // answered the one before has ended.
        test_client other;
        other.keys = user.keys;
        other.connect(port);
        ASSERT_EQ(other.handshake(), 0);
        const auto user_id = join(user, "First", {}, 3);
        ASSERT_NE(user_id, 0u);
        // The first join's news is out before what the administrator's device stored goes: only
        // the later join can then tell the user.
        ASSERT_NO_FATAL_FAILURE(joins_written({&user}));
        ASSERT_TRUE(admin.ping(static_cast<std::uint64_t>(system_milliseconds())));

        answer_hold hold(row.command);

        const auto change = row.change(user_id);
        EXPECT_EQ(status_of(row.by_admin ? admin : other, *change), static_cast<int>(data_status::none));
        EXPECT_EQ(join(user, "Joined", "token-" + std::to_string(user_id), 9), user_id);
        hold.release();

        EXPECT_TRUE(eventually([&] { return row_of(user_id) == "Joined:9:1:1"; })) << row_of(user_id);
        ASSERT_NO_FATAL_FAILURE(settle());
        EXPECT_EQ(row_of(user_id), "Joined:9:1:1");
        const auto profile = owner->get<user_map_component>()->get_by_id(user_id)->get<user_component>();
        EXPECT_EQ(profile->get_name(), "Joined");
        EXPECT_EQ(profile->avatar.load(), 9);
        EXPECT_TRUE(profile->is_active());
        bool told = false;
        const auto pinged = admin.ping();
        ASSERT_TRUE(pinged);
        for (const auto& message : pinged->messages)
            if (const auto added = std::dynamic_pointer_cast<user_add_notify>(message))
                told = told || added->user_id == user_id;
        EXPECT_TRUE(told) << "the join is not told";
    }
}

// A join held right after its answer, before its write is handed over, while an administrator
// removes its user: the removal, answered after the join, forgot the user's tokens, and the
// join's token is not stored after it. The row and the copy in memory stay as the removal left them.
TEST_F(held_lock, a_joins_token_never_outlives_a_removal_answered_after_the_join)
{
    ASSERT_NO_FATAL_FAILURE(start_server(/*admin_mode=*/true));
    const auto admins = connected(1);
    auto& admin = *admins.front();
    ASSERT_NE(join(admin, "Admin", {}), 0u);
    const auto users = connected(1);
    auto& user = *users.front();
    const auto user_id = join(user, "First", {}, 3);
    ASSERT_NE(user_id, 0u);
    ASSERT_NO_FATAL_FAILURE(joins_written({&user}));

    answer_hold hold("server_join_command");
    auto joined = std::async(std::launch::async, [&] { return join(user, "Joined", "token-late", 9); });
    ASSERT_TRUE(hold.holds_within(std::chrono::seconds(20)));
    auto removal = std::make_shared<user_remove_request>();
    removal->user_id = user_id;
    EXPECT_EQ(status_of(admin, *removal), static_cast<int>(data_status::none));
    hold.release();
    joined.wait();

    ASSERT_NO_FATAL_FAILURE(settle());
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    ASSERT_TRUE(query->next_sql("SELECT COUNT(*) FROM fcm_token WHERE user_id = " + std::to_string(user_id)));
    EXPECT_EQ(query->column(0)->get_uint64(), 0u) << "the join's token outlived the removal";
    EXPECT_FALSE(owner->get<user_map_component>()->get_by_id(user_id)->get<user_component>()->is_active());
}

// Two accounts register one device's token (the device now signed in as the second), the first
// by its join, whose write lands after the second's registration: the one answered last ranks
// newest, so the device shows the alerts of the account signed in on it. The first join's write
// waits out another process's lock while the second registration waits for the lock on the
// server strand; or, with no lock, the database refuses the first join's token for a moment
// (a trigger) while the second account's join lands.
TEST_F(held_lock, a_token_registered_last_ranks_newest_whichever_write_lands_last)
{
    ASSERT_NO_FATAL_FAILURE(start_server());
    const auto newest = [](const std::string& token) {
        sql_connection_proxy lease;
        const auto query = sql_create_query(lease.get());
        return query->next_sql("SELECT group_concat(user_id) FROM fcm_token WHERE token = '" + token +
                               "' AND modified = (SELECT MAX(modified) FROM fcm_token WHERE token = '" + token + "')")
                   ? query->column(0)->get_string()
                   : std::string();
    };
    const auto newest_user = [] {
        sql_connection_proxy lease;
        const auto query = sql_create_query(lease.get());
        return query->next_sql("SELECT MAX(id) FROM user") ? query->column(0)->get_uint64() : 0;
    };
    const struct
    {
        const char* name;
        bool held_lock; // else the trigger
    } rows[] = {
        {"another process's lock", true},
        {"no lock: the first join's token refused for a moment", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string token = std::string("device-") + (row.held_lock ? "locked" : "refused");
        // Each the newest user as it comes: its id names it before its join answers.
        const auto second = connected(1);
        const auto second_id = newest_user();
        const auto first = connected(1);
        const auto first_id = newest_user();
        std::optional<write_lock> lock;
        if (row.held_lock) {
            lock.emplace(root());
        } else {
            sql_connection_proxy lease;
            lease->execute("CREATE TRIGGER refuse_first BEFORE INSERT ON fcm_token WHEN NEW.user_id = " +
                           std::to_string(first_id) + " BEGIN SELECT RAISE(ABORT, 'refused for a moment'); END");
        }
        ASSERT_EQ(join(*first.front(), "First", token), first_id);
        // Stamped a millisecond apart at least: registrations of one millisecond rank alike.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (row.held_lock) {
            std::promise<void> reached;
            std::atomic<bool> told{false};
            frame::set_change_hook([&](const char* name) {
                if (std::string_view(name) == "server_add_token_command" && !told.exchange(true))
                    reached.set_value();
            });
            const struct hook_guard
            {
                ~hook_guard() { frame::set_change_hook({}); }
            } unhook;
            server_add_token_request add;
            add.token = token;
            add.platform = 2;
            auto added = std::async(std::launch::async, [&] { return status_of(*second.front(), add); });
            ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
            lock->end();
            EXPECT_EQ(added.get(), static_cast<int>(data_status::none));
        } else {
            EXPECT_EQ(join(*second.front(), "Second", token), second_id);
            EXPECT_TRUE(eventually([&] { return newest(token) == std::to_string(second_id); }));
            sql_connection_proxy lease;
            lease->execute("DROP TRIGGER refuse_first");
        }
        EXPECT_TRUE(eventually([&] { return row_of(first_id) == "First:0:1:1"; })) << row_of(first_id);
        ASSERT_NO_FATAL_FAILURE(drain_server_strand());
        EXPECT_EQ(newest(token), std::to_string(second_id));
    }
}

// Adding a push token is one change: its registration and the trims of the device's and the
// user's tokens past their bounds. One that the database refuses part way (a trim refused) is
// answered 2 and keeps nothing: no token of it stays. The trims refused by a trigger, as a
// statement that met another's lock past its wait would be.
TEST_F(held_lock, a_token_added_and_refused_keeps_nothing)
{
    ASSERT_NO_FATAL_FAILURE(start_server());
    const auto users = connected(1);
    auto& user = *users.front();
    const auto count = [](const std::string& where) {
        sql_connection_proxy lease;
        const auto query = sql_create_query(lease.get());
        return query->next_sql("SELECT COUNT(*) FROM fcm_token WHERE " + where) ? query->column(0)->get_uint64() : 0;
    };
    const struct
    {
        const char* name;
        std::uint32_t device;     // of the refused token
        std::uint32_t devices;    // each with one token already
        std::uint32_t per_device; // tokens of the refused token's device already
    } rows[] = {
        {"a device's third token", 1, 1, 2},
        {"a ninth device's token", 9, 8, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        {
            sql_connection_proxy lease;
            lease->execute("DELETE FROM fcm_token");
        }
        const auto registered = [&](std::uint32_t device, const std::string& token) {
            server_add_token_request request;
            request.token = token;
            request.platform = 2;
            return status_of(user, request, device);
        };
        for (std::uint32_t device = 1; device <= row.devices; ++device)
            for (std::uint32_t n = 0; n < (device == row.device ? row.per_device : 1); ++n)
                ASSERT_EQ(registered(device, "kept-" + std::to_string(device) + "-" + std::to_string(n)), 0);
        const auto before = count("1");
        {
            sql_connection_proxy lease;
            lease->execute("CREATE TRIGGER refuse_trims BEFORE DELETE ON fcm_token BEGIN SELECT RAISE(ABORT, "
                           "'trim refused'); END");
        }
        EXPECT_EQ(registered(row.device, "refused"), static_cast<int>(data_status::exception));
        {
            sql_connection_proxy lease;
            lease->execute("DROP TRIGGER refuse_trims");
        }
        EXPECT_EQ(count("token = 'refused'"), 0u);
        EXPECT_EQ(count("1"), before);
    }
}

// A join's write that meets a lock tries again within a few milliseconds, as a write of the
// server's own (a new user's row) holds the lock no longer: its first tries come 5, 10 and 20 ms
// apart, and only a lock that outlasts them is tried again at the longer waits. Once the lock
// ends the row lands.
TEST_F(held_lock, a_joins_write_beside_a_brief_lock_is_tried_again_within_milliseconds)
{
    ASSERT_NO_FATAL_FAILURE(start_server());
    std::mutex mutex;
    std::vector<std::chrono::milliseconds> waits;
    set_join_retry_hook([&](std::chrono::milliseconds wait) {
        const std::lock_guard held(mutex);
        waits.push_back(wait);
    });
    const struct hook_guard
    {
        ~hook_guard() { set_join_retry_hook({}); }
    } unhook;
    const auto seen = [&] {
        const std::lock_guard held(mutex);
        return waits;
    };
    const auto users = connected(1);
    write_lock lock(root());
    const auto user_id = join(*users.front(), "Joined", {});
    ASSERT_NE(user_id, 0u);
    using std::chrono::milliseconds;
    ASSERT_TRUE(eventually([&] { return seen().size() >= 4; })) << seen().size();
    lock.end();
    const auto tried = seen();
    EXPECT_EQ(std::vector<milliseconds>(tried.begin(), tried.begin() + 4),
              (std::vector<milliseconds>{milliseconds(5), milliseconds(10), milliseconds(20), milliseconds(250)}));
    EXPECT_TRUE(eventually([&] { return row_of(user_id) == "Joined:0:1:0"; })) << row_of(user_id);
}

// A stop waits for no one else's lock: a join's write that waits for it ends at once, with one
// last try, and says that it was left unwritten.
TEST_F(held_lock, a_stop_ends_the_wait_of_a_joins_write)
{
    ASSERT_NO_FATAL_FAILURE(start_server());
    const auto wait = owner->get<sql_util_component>()->lock_wait();
    const auto users = connected(1);
    write_lock lock(root());
    const auto user_id = join(*users.front(), "Joined", "waiting");
    ASSERT_NE(user_id, 0u);

    const auto began = steady_clock::now();
    stop_server();
    EXPECT_LT(steady_clock::now() - began, wait / 2);
    EXPECT_EQ(test::count_of(log_text("error"),
                             "Join of user " + std::to_string(user_id) + " left unwritten: the server stops"),
              1u)
        << log_text("error");
}

// Changes of several users sent at once while the lock is held past the busy timeout: each is
// refused once the busy timeout has passed since it came, not once every change queued ahead
// of it on the server strand has waited a busy timeout of its own.
TEST_F(held_lock, changes_sent_together_each_wait_one_busy_timeout)
{
    busy_timeout_ms = 1000;
    ASSERT_NO_FATAL_FAILURE(start_server());
    const auto wait = owner->get<sql_util_component>()->lock_wait();
    const auto users = connected(4);
    write_lock lock(root());
    std::vector<std::future<steady_clock::duration>> answered;
    for (std::size_t i = 0; i < users.size(); ++i)
        answered.push_back(std::async(std::launch::async, [&user = *users[i], i] {
            user.socket->time_limit = std::chrono::seconds(60);
            user_edit_request edit;
            edit.mask = 0x80;
            edit.name = "held" + std::to_string(i);
            const auto began = steady_clock::now();
            EXPECT_EQ(status_of(user, edit), static_cast<int>(data_status::exception));
            return steady_clock::now() - began;
        }));
    for (std::size_t i = 0; i < answered.size(); ++i) {
        SCOPED_TRACE("change " + std::to_string(i));
        // One busy timeout, with room for a loaded machine.
        EXPECT_LT(answered[i].get(), wait * 5 / 2);
    }
    lock.end();
}

// A change queued behind a long one that had the write lock (a large clearing) has waited for no
// one's lock: when another process then holds the lock briefly, it waits its whole busy timeout
// and goes through, also behind a change that wrote the row but shows no one anything (a rename
// to the name the user has), or whose delete found no row (a removal of a role the user does not
// hold: the delete took the write lock all the same). The first change is held on the server
// strand past the busy timeout while the second queues behind it; the lock is taken for 200 ms
// as the second comes to its turn.
TEST_F(held_lock, a_change_queued_behind_a_long_one_waits_its_whole_busy_timeout)
{
    busy_timeout_ms = 1000;
    ASSERT_NO_FATAL_FAILURE(start_server(/*admin_mode=*/true));
    const auto wait = owner->get<sql_util_component>()->lock_wait();
    const auto admins = connected(1);
    auto& admin = *admins.front();
    const auto admin_id = join(admin, "Admin", {});
    ASSERT_NE(admin_id, 0u);
    const auto renamed = [](test_client& user, const std::string& name) {
        user_edit_request edit;
        edit.mask = 0x80;
        edit.name = name;
        return status_of(user, edit);
    };
    const auto renamed_long = [&](test_client& user) { return renamed(user, "long"); };
    const struct
    {
        const char* name;
        const char* named; // the first user's name as the long change comes
        std::function<int(test_client& first_user)> long_change;
    } rows[] = {
        {"a rename", "before", renamed_long},
        {"a rename to the name it has", "long", renamed_long},
        {"a removal of a role the user does not hold", "before",
         [&](test_client&) {
             user_remove_role_request removal;
             removal.user_id = admin_id;
             removal.role_id = 999999;
             return status_of(admin, removal);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto users = connected(2);
        ASSERT_EQ(renamed(*users[0], row.named), static_cast<int>(data_status::none));
        ASSERT_NO_FATAL_FAILURE(drain_server_strand());
        std::promise<void> first_came;
        test::async_result<void> brief_lock;
        int turns = 0;
        frame::set_change_hook([&](const char*) {
            if (++turns == 1) {
                first_came.set_value();
                std::this_thread::sleep_for(wait * 3 / 2);
                return;
            }
            std::promise<void> taken;
            auto held = taken.get_future();
            brief_lock = test::run_async([this, &taken] {
                write_lock lock(root());
                taken.set_value();
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            });
            held.wait();
        });
        // Removed whatever ends the row: it holds the locals above.
        const struct hook_guard
        {
            ~hook_guard() { frame::set_change_hook({}); }
        } unhook;
        auto first = std::async(std::launch::async, [&] { return row.long_change(*users[0]); });
        first_came.get_future().wait();
        EXPECT_EQ(renamed(*users[1], "behind"), static_cast<int>(data_status::none));
        EXPECT_EQ(first.get(), static_cast<int>(data_status::none));
        EXPECT_EQ(turns, 2);
        if (brief_lock.valid())
            brief_lock.get();
    }
}


// When the lock lets one change through, then is held again from the next change on.
enum class gap
{
    none,
    // As the second change comes to its turn.
    between_changes,
    // While the first change waits for it, three quarters of its wait spent.
    while_one_waits,
};

struct back_to_back_case
{
    const char* name;
    int users;
    tav::gap gap;
    // Longer where a whole wait more is what the row shows, so that it stands far out.
    std::int32_t busy_timeout_ms;
    // How much later than the busy timeout a change may be answered on a loaded machine: each
    // refusal ahead of it costs the strand a little, and the users' threads share the cores. A
    // brief wait (20 ms) for each of them would add more, and so would a whole wait more for the
    // changes behind one that slipped in.
    std::chrono::milliseconds late;
};

class held_lock_back_to_back : public held_lock, public ::testing::WithParamInterface<back_to_back_case>
{
};

// Users who each send a change as soon as the last is answered, while another process holds the
// write lock past the busy timeout: each change is answered within about one busy timeout of its
// coming, however many are queued on the server strand, not one busy timeout and then what every
// refusal ahead of it costs the strand. So too where a change slips in as the lock lets it through
// for a moment: the changes queued behind it waited for the lock, not behind that change, and
// are given no whole wait more.
TEST_P(held_lock_back_to_back, each_change_is_answered_within_one_busy_timeout_of_its_coming)
{
    busy_timeout_ms = GetParam().busy_timeout_ms;
    ASSERT_NO_FATAL_FAILURE(start_server());
    const auto wait = owner->get<sql_util_component>()->lock_wait();
    const auto users = connected(GetParam().users);
    std::optional<write_lock> lock(std::in_place, root());
    std::mutex lock_mutex;
    int turns = 0;
    bool freed = false;
    std::promise<void> first_began;
    if (GetParam().gap == gap::between_changes)
        frame::set_change_hook([&](const char*) {
            if (++turns == 2)
                lock.reset();
            else if (turns == 3)
                lock.emplace(root());
        });
    if (GetParam().gap == gap::while_one_waits)
        frame::set_change_hook([&](const char*) {
            const std::lock_guard held(lock_mutex);
            if (++turns == 1)
                first_began.set_value();
            else if (freed && !lock)
                lock.emplace(root());
        });
    // Removed whatever ends the test: it holds the locals above.
    const struct hook_guard
    {
        ~hook_guard() { frame::set_change_hook({}); }
    } unhook;
    std::future<void> freeing;
    if (GetParam().gap == gap::while_one_waits)
        freeing = std::async(std::launch::async, [&, began = first_began.get_future()]() mutable {
            began.wait();
            std::this_thread::sleep_for(wait * 3 / 4);
            const std::lock_guard held(lock_mutex);
            lock.reset();
            freed = true;
        });

    struct sent
    {
        steady_clock::duration slowest{};
        int passed = 0;
    };
    const auto until = steady_clock::now() + wait * 3;
    std::vector<std::future<sent>> answered;
    for (std::size_t i = 0; i < users.size(); ++i)
        answered.push_back(std::async(std::launch::async, [&user = *users[i], i, until] {
            user.socket->time_limit = std::chrono::seconds(60);
            sent own;
            for (int round = 0; steady_clock::now() < until; ++round) {
                user_edit_request edit;
                edit.mask = 0x80;
                edit.name = "held" + std::to_string(i) + "-" + std::to_string(round);
                const auto began = steady_clock::now();
                const int status = status_of(user, edit);
                own.slowest = std::max(own.slowest, steady_clock::now() - began);
                if (status == static_cast<int>(data_status::none))
                    ++own.passed;
                else
                    EXPECT_EQ(status, static_cast<int>(data_status::exception));
            }
            return own;
        }));
    steady_clock::duration slowest{};
    int passed = 0;
    for (auto& user : answered) {
        const auto own = user.get();
        slowest = std::max(slowest, own.slowest);
        passed += own.passed;
    }
    if (freeing.valid())
        freeing.get();
    lock.reset();
    EXPECT_EQ(passed, GetParam().gap == gap::none ? 0 : 1);
    EXPECT_LT(slowest, wait + GetParam().late);
}

INSTANTIATE_TEST_SUITE_P(, held_lock_back_to_back,
                         ::testing::Values(
                             back_to_back_case{"sixty_users", 60, gap::none, 1000, std::chrono::milliseconds(800)},
                             back_to_back_case{"a_hundred_users", 100, gap::none, 1000, std::chrono::seconds(1)},
                             back_to_back_case{"forty_users_and_a_gap", 40, gap::between_changes, 2000,
                                               std::chrono::seconds(1)},
                             back_to_back_case{"forty_users_and_a_gap_while_one_waits", 40, gap::while_one_waits,
                                               3000, std::chrono::seconds(1)}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tav
