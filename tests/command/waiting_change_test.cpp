// The changes that read and write in one transaction, beside another writer on the database
// file: new users' handshakes inserting their users, or another connection (a backup, an
// operator's shell) holding the write lock. A change waits its turn, answers 0 and keeps its
// rows; only a lock held past the busy timeout fails it, with 2 after that timeout and nothing
// kept, and the server goes on.
#include "command/command_frame.h"
#include "command/every_area_fixture.h"

#include "core/async_result.h"
#include "db/sqlite/sqlite_connection.h"
#include "db/table/sql_util_component.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/channel/channel_role_request.h"
#include "message/channel/channel_user_request.h"
#include "message/data_response.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/server/server_add_text_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_edit_text_request.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_request.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace tav {
namespace {

using namespace std::chrono_literals;
using clock_type = std::chrono::steady_clock;

// One change ready to be sent, and a query of what it changes (the same value when nothing of
// it was kept).
struct change
{
    std::shared_ptr<data> request;
    std::string state;
};

// Another connection on the server's database file, as a backup or an operator's shell.
class lock_holder
{
public:
    explicit lock_holder(const std::string& file) { connection_.open(file); }
    void hold() { connection_.execute("BEGIN IMMEDIATE"); }
    void release() { connection_.execute("COMMIT"); }

private:
    sqlite_connection connection_;
};

class waiting_change : public test::every_area_fixture
{
public:
    void SetUp() override
    {
        every_area_fixture::SetUp();
        seam = test::route_quantum_area(owner);
        holder.emplace(sql_database_path(folder.path().string()));
    }

    void TearDown() override
    {
        frame::set_change_hook({});
        every_area_fixture::TearDown();
    }

    std::uint64_t next() { return ++made; }

    template <class Request>
    std::shared_ptr<Request> made_request()
    {
        auto request = std::make_shared<Request>();
        request->id = 1;
        if constexpr (requires { request->timestamp; })
            request->timestamp = next();
        if constexpr (requires { request->room_id; }) {
            request->channel_id = channel_id;
            request->room_id = room_id;
        }
        if constexpr (requires { request->quantum_id; })
            request->quantum_id = quantum_id;
        if constexpr (std::is_base_of_v<user_request, Request>)
            request->user_id = b_id;
        return request;
    }

    // A text of Al's, posted with nothing held: its id.
    template <class Request, class Response>
    std::uint64_t posted()
    {
        auto post = made_request<Request>();
        post->text = "first";
        const auto answer = a.ask<Response>(*post);
        if (!answer || answer->status != data_status::none)
            throw std::runtime_error("the text to change was answered " +
                                     (answer ? std::to_string(code(answer->status)) : std::string("nothing")));
        return answer->text_id;
    }

    template <class Request>
    std::shared_ptr<Request> editing(std::uint64_t text_id)
    {
        auto edit = made_request<Request>();
        edit->text_id = text_id;
        edit->set_text(true);
        edit->text = "edited " + id(next());
        return edit;
    }

    template <class Request>
    std::shared_ptr<Request> naming_text(std::uint64_t text_id)
    {
        auto request = made_request<Request>();
        request->text_id = text_id;
        return request;
    }

    std::uint64_t new_channel(bool secret)
    {
        return insert("INSERT INTO channel(owner_id, created, name, secret) VALUES(" + id(a_id) + ", 1, 'w" +
                      id(next()) + "', " + (secret ? "1" : "0") + ")");
    }

    std::uint64_t new_role()
    {
        return insert("INSERT INTO role(created, name, permissions, visible) VALUES(1, 'w" + id(next()) + "', 0, 1)");
    }

    std::uint64_t new_user()
    {
        const std::string n = id(next());
        return insert("INSERT INTO user(created, dilithium_public_key, ed25519_public_key, hash, hash_base58, "
                      "kyber_public_key, name) VALUES(1, 'd" +
                      n + "', 'e" + n + "', 'h" + n + "', 'H" + n + "', 'k" + n + "', 'u" + n + "')");
    }

    // Sends the change and answers its status (-1 for no answer); a quantum's clearing goes
    // through the seam, as no client can name its type.
    int sent(const change& made)
    {
        if (made.request->area == code(data_area::quantum) && made.request->type == code(data_type::remove_texts)) {
            auto carrier = std::make_shared<quantum_get_users_request>();
            carrier->id = 1;
            carrier->quantum_id = quantum_id;
            seam->next_remove_texts = true;
            a.send(carrier->serialize());
        } else {
            a.send(made.request->serialize());
        }
        const auto answer = std::dynamic_pointer_cast<data_response>(test::read_answer(a.socket->read()));
        return answer ? code(answer->status) : -1;
    }

    // Runs `on_change` on the server strand right before the change of `command` (once), with
    // nothing of the change begun yet.
    void before_change(const std::string& command, std::function<void()> on_change)
    {
        fired = false;
        frame::set_change_hook([this, command, on_change = std::move(on_change)](const char* name) {
            if (command == name && !fired.exchange(true))
                on_change();
        });
    }

    std::shared_ptr<test::quantum_dispatcher> seam;
    std::optional<lock_holder> holder;
    std::atomic<bool> fired{false};
    std::uint64_t made = 90'000;
};

// Every change that reads before it writes, in one transaction: a command and how to make one.
// The others (the edits of room, server and quantum texts, a role's link to a channel, a
// member's removal from a channel) write first, and SQLite gives a transaction's first write
// its wait.
struct family
{
    const char* command;
    std::function<change(waiting_change&)> make;
};

const std::vector<family>& families()
{
    using w = waiting_change;
    static const std::vector<family> all = {
        {"room_add_text_command",
         [](w& t) {
             auto post = t.made_request<room_add_text_request>();
             post->text = "waits";
             return change{post, "SELECT COUNT(*) FROM room_text"};
         }},
        {"room_remove_text_command",
         [](w& t) {
             const auto text = t.posted<room_add_text_request, room_add_text_response>();
             return change{t.naming_text<room_remove_text_request>(text),
                           "SELECT COUNT(*) FROM room_text WHERE id = " + w::id(text)};
         }},
        {"server_add_text_command",
         [](w& t) {
             auto post = t.made_request<server_add_text_request>();
             post->text = "waits";
             return change{post, "SELECT COUNT(*) FROM server_text"};
         }},
        {"server_remove_text_command",
         [](w& t) {
             const auto text = t.posted<server_add_text_request, server_add_text_response>();
             return change{t.naming_text<server_remove_text_request>(text),
                           "SELECT COUNT(*) FROM server_text WHERE id = " + w::id(text)};
         }},
        {"server_remove_texts_command",
         [](w& t) {
             t.posted<server_add_text_request, server_add_text_response>();
             return change{t.made_request<server_remove_texts_request>(), "SELECT COUNT(*) FROM server_text"};
         }},
        {"user_add_text_command",
         [](w& t) {
             auto post = t.made_request<user_add_text_request>();
             post->text = "waits";
             return change{post, "SELECT COUNT(*) FROM user_text"};
         }},
        {"user_edit_text_command",
         [](w& t) {
             const auto text = t.posted<user_add_text_request, user_add_text_response>();
             return change{t.editing<user_edit_text_request>(text),
                           "SELECT text FROM user_text WHERE id = " + w::id(text)};
         }},
        {"user_remove_text_command",
         [](w& t) {
             const auto text = t.posted<user_add_text_request, user_add_text_response>();
             return change{t.naming_text<user_remove_text_request>(text),
                           "SELECT COUNT(*) FROM user_text WHERE id = " + w::id(text)};
         }},
        {"user_remove_texts_command",
         [](w& t) {
             t.posted<user_add_text_request, user_add_text_response>();
             return change{t.made_request<user_remove_texts_request>(), "SELECT COUNT(*) FROM user_text"};
         }},
        {"quantum_add_text_command",
         [](w& t) {
             auto post = t.made_request<quantum_add_text_request>();
             post->text = "waits";
             return change{post, "SELECT COUNT(*) FROM quantum_text"};
         }},
        {"quantum_remove_text_command",
         [](w& t) {
             const auto text = t.posted<quantum_add_text_request, quantum_add_text_response>();
             return change{t.naming_text<quantum_remove_text_request>(text),
                           "SELECT COUNT(*) FROM quantum_text WHERE id = " + w::id(text)};
         }},
        {"quantum_remove_texts_command",
         [](w& t) {
             t.posted<quantum_add_text_request, quantum_add_text_response>();
             return change{std::make_shared<quantum_request>(data_type::remove_texts),
                           "SELECT COUNT(*) FROM quantum_text"};
         }},
        {"quantum_remove_command",
         [](w& t) {
             const auto quantum = t.next();
             w::run("INSERT INTO quantum(id, created) VALUES(" + w::id(quantum) + ", 1)");
             auto removal = t.made_request<quantum_remove_request>();
             removal->quantum_id = quantum;
             return change{removal, "SELECT COUNT(*) FROM quantum WHERE id = " + w::id(quantum)};
         }},
        {"channel_remove_command",
         [](w& t) {
             const auto channel = t.new_channel(false);
             auto removal = t.made_request<channel_remove_request>();
             removal->channel_id = channel;
             return change{removal, "SELECT COUNT(*) FROM channel WHERE id = " + w::id(channel)};
         }},
        {"channel_remove_role_command",
         [](w& t) {
             const auto channel = t.new_channel(true);
             const auto role = t.new_role();
             w::run("INSERT INTO channel_role(channel_id, role_id, created) VALUES(" + w::id(channel) + ", " +
                    w::id(role) + ", 1)");
             auto unlink = t.made_request<channel_remove_role_request>();
             unlink->channel_id = channel;
             unlink->role_id = role;
             return change{unlink, "SELECT COUNT(*) FROM channel_role WHERE channel_id = " + w::id(channel)};
         }},
        {"channel_add_user_command",
         [](w& t) {
             const auto channel = t.new_channel(true);
             auto member = t.made_request<channel_add_user_request>();
             member->channel_id = channel;
             member->user_id = t.b_id;
             return change{member, "SELECT COUNT(*) FROM channel_user WHERE channel_id = " + w::id(channel)};
         }},
        {"user_remove_command",
         [](w& t) {
             const auto user = t.new_user();
             auto removal = t.made_request<user_remove_request>();
             removal->user_id = user;
             return change{removal, "SELECT active FROM user WHERE id = " + w::id(user)};
         }},
    };
    return all;
}

const family& family_of(const std::string& command)
{
    for (const auto& row : families())
        if (row.command == command)
            return row;
    throw std::invalid_argument(command);
}

// Loops of strangers' handshakes, each with new keys and so inserting its user, from its making
// until its end.
class new_users
{
public:
    new_users(std::uint16_t port, int loops)
    {
        for (int i = 0; i < loops; ++i)
            loops_.emplace_back([this, port] {
                while (!stop_) {
                    try {
                        test::test_client stranger;
                        stranger.connect(port);
                        if (stranger.handshake() == 0)
                            ++joined_;
                    } catch (const std::exception&) {
                        // A stranger turned away is no user; the loop goes on.
                    }
                }
            });
    }
    ~new_users()
    {
        stop_ = true;
        for (auto& loop : loops_)
            loop.join();
    }
    std::size_t joined() const { return joined_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> joined_{0};
    std::vector<std::thread> loops_;
};

// New users' handshakes run all along: no change loses its turn to their inserts.
TEST_F(waiting_change, goes_through_beside_new_users_handshakes)
{
    const new_users strangers(port, 4);
    for (const auto& row : families()) {
        SCOPED_TRACE(row.command);
        for (int i = 0; i < 5; ++i) {
            const change made = row.make(*this);
            const std::string before = value(made.state);
            EXPECT_EQ(sent(made), 0);
            EXPECT_NE(value(made.state), before) << "the change is kept";
        }
    }
    EXPECT_GT(strangers.joined(), 0u);
}

// Another connection holds the write lock as the change begins and lets it go a moment later,
// as a backup's step or a maintenance script does: the change waits for it.
TEST_F(waiting_change, waits_for_a_lock_held_briefly)
{
    for (const auto& row : families()) {
        SCOPED_TRACE(row.command);
        const change made = row.make(*this);
        const std::string before = value(made.state);
        std::promise<void> held;
        before_change(row.command, [&] {
            holder->hold();
            held.set_value();
        });
        auto status = test::run_async([&] { return sent(made); });
        ASSERT_EQ(held.get_future().wait_for(20s), std::future_status::ready);
        std::this_thread::sleep_for(100ms);
        holder->release();
        EXPECT_EQ(status.get(), 0);
        frame::set_change_hook({});
        EXPECT_NE(value(made.state), before) << "the change is kept";
    }
}

// Held past the busy timeout, the lock fails the change once that timeout has passed: 2 and
// nothing kept. The server goes on, and the change sent again once the lock is gone goes
// through.
TEST_F(waiting_change, fails_alone_past_the_busy_timeout)
{
    const auto busy_timeout = std::chrono::milliseconds(sqlite_connection::default_busy_timeout_ms);
    for (const char* command : {"room_add_text_command", "channel_remove_role_command"}) {
        SCOPED_TRACE(command);
        const change made = family_of(command).make(*this);
        const std::string before = value(made.state);
        before_change(command, [&] { holder->hold(); });
        const auto began = clock_type::now();
        EXPECT_EQ(sent(made), 2);
        const auto waited = clock_type::now() - began;
        EXPECT_GE(waited, busy_timeout - 100ms);
        EXPECT_LT(waited, busy_timeout * 10);
        EXPECT_EQ(value(made.state), before) << "nothing of the change is kept";
        holder->release();
        frame::set_change_hook({});
        EXPECT_TRUE(b.reads_requests());
        EXPECT_EQ(sent(made), 0);
        EXPECT_NE(value(made.state), before);
    }
}

} // namespace
} // namespace tav
