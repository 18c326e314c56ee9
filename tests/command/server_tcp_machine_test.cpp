// The TCP machine end to end in one process: the handshake with user resolution and
// registration, the access rules, the request loop's refusals, and the dispatcher's routing.
#include "command/command_component_impl.h"
#include "command/server_fixture.h"
#include "core/async_result.h"
#include "core/eventually.h"
#include "core/paths_component.h"
#include "crypto/base58.h"
#include "crypto/key_hash.h"
#include "db/sql_read.h"
#include "db/table/user_table.h"
#include "message/data_response.h"
#include "message/data_status.h"
#include "message/user/user_fieldless_messages.h"
#include "net/client_handshake.h"
#include "net/handshake_request.h"
#include "net/pqc_socket.h"
#include "net/socket_session.h"
#include "server/socket_session_map_component.h"
#include "server/user_component.h"
#include "server/user_entity.h"
#include "server/user_map_component.h"

#include <boost/asio/error.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tav {
namespace {

using test::server_fixture;
using test::test_client;

TEST_F(server_fixture, first_user_of_admin_mode_becomes_admin_and_a_second_is_refused)
{
    start_server(/*admin_mode=*/true, /*private_server=*/true);
    test_client first;
    first.connect(port);
    ASSERT_EQ(first.handshake(), 0);
    const auto response = first.ping();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, data_status::none);
    EXPECT_TRUE(response->messages.empty());
    EXPECT_FALSE(config->is_admin());

    std::ifstream admin_file(folder / "admin/admin.txt");
    std::string listed;
    admin_file >> listed;
    EXPECT_FALSE(listed.empty());
    EXPECT_NE(log_text("audit").find("Admin mode made " + listed + " an administrator"), std::string::npos);

    // A private server lets in nobody else that is not whitelisted.
    test_client second;
    second.connect(port);
    EXPECT_EQ(second.handshake(), static_cast<std::uint8_t>(socket_error::invalid_access));
    EXPECT_NE(log_text("audit").find("TCP Unauthorized, "), std::string::npos);
}

TEST_F(server_fixture, refusals)
{
    start_server();
    owner->get<user_ban_set_component>()->add(0x01020304);

    auto tampered = [](std::size_t offset) {
        return [offset](test_client& c) {
            const auto request = make_handshake_request(c.keys);
            std::string bytes(request->data());
            bytes[offset] ^= 0x01;
            return c.exchange_in_clear(bytes);
        };
    };
    auto sized = [](std::size_t size) {
        return [size](test_client& c) { return c.exchange_in_clear(std::string(size, '\x5a')); };
    };
    const struct
    {
        const char* name;
        std::function<std::uint8_t(test_client&)> act;
        socket_error code;
        const char* level;
        std::string line;
    } rows[] = {
        {"handshake one byte short", sized(8850), socket_error::invalid_request, "error",
         "TCP invalid handshake request from [::ffff:127.0.0.1]:"},
        {"handshake one byte long", sized(11064), socket_error::invalid_request, "error", "(11064 bytes)"},
        {"bad dilithium signature", tampered(handshake_request::dilithium_signature_field.offset + 10),
         socket_error::invalid_signature, "error", "TCP invalid dilithium verification from"},
        {"bad ed25519 signature", tampered(handshake_request::ed25519_signature_field.offset + 10),
         socket_error::invalid_signature, "error", "TCP invalid ed25519 verification from"},
        {"banned global id",
         [](test_client& c) {
             EXPECT_EQ(c.handshake(), 0);
             EXPECT_FALSE(c.ping(0, 0x01020304));
             return c.refused;
         },
         socket_error::invalid_access, "audit", "TCP Banned, 04030201, [::ffff:127.0.0.1]:"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test_client c;
        c.connect(port);
        EXPECT_EQ(row.act(c), static_cast<std::uint8_t>(row.code));
        EXPECT_NE(log_text(row.level).find(row.line), std::string::npos) << log_text(row.level);
    }
}

// What any client can repeat at will, each connection refused: every kind of line is
// written for its first burst, then only counted, and the count is told in one line when the
// server stops. A user name in a line cannot break it.
TEST_F(server_fixture, refusals_a_client_can_repeat_write_a_bounded_number_of_lines)
{
    start_server();
    owner->get<user_ban_set_component>()->add(0x01020304);
    const std::size_t each = log_bounds::lines_per_period + 5;

    test_client first;
    first.connect(port);
    ASSERT_EQ(first.handshake(), 0);
    // Own signing keys with the first user's public Kyber key: a conflict at every try.
    const auto conflicting = test::make_client_keys();
    conflicting->get<kyber_component>()->set_public_key(first.keys->get<kyber_component>()->public_key());
    // One user behind many connections.
    const auto returning = test::make_client_keys();

    const struct
    {
        const char* name;
        std::function<void(test_client&)> act;
        std::vector<bounded_line> lines;
    } rows[] = {
        {"handshake of the wrong size",
         [](test_client& c) { EXPECT_EQ(c.exchange_in_clear(std::string(100, '\x5a')), 11); },
         {{"error", "TCP invalid handshake request", "TCP invalid handshake request from"}}},
        {"bad dilithium signature",
         [](test_client& c) {
             std::string bytes(make_handshake_request(c.keys)->data());
             bytes[handshake_request::dilithium_signature_field.offset + 10] ^= 0x01;
             EXPECT_EQ(c.exchange_in_clear(bytes), 14);
         },
         {{"error", "TCP invalid dilithium verification", "TCP invalid dilithium verification from"}}},
        {"another user's Kyber key",
         [&](test_client& c) {
             c.keys = conflicting;
             EXPECT_EQ(c.handshake(), 4);
         },
         {{"error", "Unable to insert user", "Unable to insert user: "},
          {"audit", "TCP Unauthorized", "TCP Unauthorized, "}}},
        {"a response frame for a request",
         [&](test_client& c) {
             c.keys = returning;
             ASSERT_EQ(c.handshake(), 0);
             server_ping_response not_a_request;
             not_a_request.id = 1;
             c.socket->write(not_a_request.serialize());
         },
         {{"error", "TCP invalid data", "TCP invalid data 'ping' from"}}},
        {"a frame that does not unpack",
         [&](test_client& c) {
             c.keys = returning;
             ASSERT_EQ(c.handshake(), 0);
             c.socket->write(std::string(23, '\x5a'));
         },
         {{"error", "TCP async_read exception while serving", "TCP async_read exception '"}}},
        {"banned global id",
         [&](test_client& c) {
             c.keys = returning;
             ASSERT_EQ(c.handshake(), 0);
             machine->get_session(c.socket->session_id)->session_entity->get<user_component>()->set_name("evil\nname");
             EXPECT_FALSE(c.ping(0, 0x01020304));
         },
         {{"audit", "TCP Banned", "TCP Banned, 04030201, "}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t i = 0; i < each; ++i) {
            test_client c;
            c.connect(port);
            row.act(c);
        }
        await_bounded(row.lines, each);
    }

    stop_server();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        expect_bounded(row.lines, each);
    }
    const std::string audit = log_text("audit");
    EXPECT_NE(audit.find("TCP Banned, 04030201, [::ffff:127.0.0.1]:"), std::string::npos);
    EXPECT_NE(audit.find(", evil\\x0aname, "), std::string::npos);
    EXPECT_EQ(audit.find("evil\nname"), std::string::npos);
}

// A user whose access is taken while it holds many connections: each one's next request is
// refused, and their lines are bounded like the handshake's refusals.
TEST_F(server_fixture, a_user_refused_on_each_of_its_connections_writes_a_bounded_number_of_lines)
{
    start_server();
    const std::size_t each = log_bounds::lines_per_period + 3;
    const auto keys = test::make_client_keys();
    std::vector<std::unique_ptr<test_client>> connections;
    for (std::size_t i = 0; i < each; ++i) {
        connections.push_back(std::make_unique<test_client>());
        connections.back()->keys = keys;
        connections.back()->connect(port);
        ASSERT_EQ(connections.back()->handshake(), 0);
    }
    machine->get_session(connections.front()->socket->session_id)
        ->session_entity->get<user_component>()
        ->set_blacklisted(true);
    for (const auto& c : connections) {
        EXPECT_FALSE(c->ping());
        EXPECT_EQ(c->refused, static_cast<std::uint8_t>(socket_error::invalid_access));
    }
    const std::vector<bounded_line> lines = {{"audit", "TCP Unauthorized", "TCP Unauthorized, [::ffff:127.0.0.1]:"}};
    await_bounded(lines, each);
    stop_server();
    expect_bounded(lines, each);
}

TEST_F(server_fixture, a_frame_that_does_not_decrypt_ends_the_reading)
{
    start_server();
    test_client c;
    c.connect(port);
    ASSERT_EQ(c.handshake(), 0);
    ASSERT_TRUE(c.ping());

    // Not sealed under the session key: the server cannot open it and reads nothing more.
    const std::string garbage(64, '\x5a');
    c.socket->write_frame(garbage.data(), garbage.size());
    c.socket->time_limit = std::chrono::seconds(1);
    std::shared_ptr<server_ping_response> answer;
    try {
        answer = c.ping();
    } catch (const std::exception&) {
    }
    EXPECT_FALSE(answer);
}

// The server's side of a client's session, to watch its descriptor.
std::shared_ptr<pqc_socket> server_side(const server_tcp_machine_component& machine, const test_client& client)
{
    const auto session = machine.get_session(client.socket->session_id);
    return session ? session->connection : nullptr;
}

// Asked on the connection's strand, where the server closes it.
bool is_open_now(pqc_socket& connection)
{
    std::promise<bool> open;
    auto answer = open.get_future();
    connection.post([&] { open.set_value(connection.is_open()); });
    return answer.get();
}

bool closed_within_seconds(pqc_socket& connection, int seconds)
{
    return test::eventually([&] { return !is_open_now(connection); }, std::chrono::seconds(seconds));
}

TEST_F(server_fixture, a_connection_that_reads_no_more_gives_its_descriptor_back_before_the_sweep)
{
    start_server();
    owner->get<user_ban_set_component>()->add(0x01020304);
    // The peer goes away, sends a frame that does not open, or sends a request refused before
    // any command sees it: nothing reads the connection again, and its descriptor is closed
    // at once while the session stays listed.
    auto sealed = [](std::uint16_t type, std::uint32_t sender_id) {
        return [type, sender_id](test_client& c) {
            server_ping_request request;
            request.id = 1;
            request.type = type;
            request.sender_id = sender_id;
            c.socket->write(request.serialize());
        };
    };
    const struct
    {
        const char* name;
        std::function<void(test_client&)> act;
    } rows[] = {
        {"peer leaves", [](test_client& c) { c.socket->close(); }},
        {"frame does not open",
         [](test_client& c) {
             const std::string garbage(64, '\x5a');
             c.socket->write_frame(garbage.data(), garbage.size());
         }},
        {"type without a class", sealed(4999, 0)},
        {"banned global id", sealed(code(data_type::ping), 0x01020304)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test_client c;
        c.connect(port);
        ASSERT_EQ(c.handshake(), 0);
        ASSERT_TRUE(c.ping());
        const auto connection = server_side(*machine, c);
        ASSERT_TRUE(connection);
        EXPECT_TRUE(is_open_now(*connection));
        row.act(c);
        EXPECT_TRUE(closed_within_seconds(*connection, 10));
        EXPECT_TRUE(server_side(*machine, c));
    }
}

// A handshake answered once a stop has dropped the sessions: its session would be listed
// after the drop, its connection read by nothing that closes it, and the stop would wait on
// the workers as long as the client stayed. The stop ends, and the client is not served.
TEST_F(server_fixture, a_handshake_answered_after_the_stop_dropped_the_sessions_holds_no_stop)
{
    start_server();
    test_client first;
    first.connect(port);
    ASSERT_EQ(first.handshake(), 0);
    test_client late;
    late.connect(port);
    std::promise<void> entering;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> held{false};
    set_user_entry_hook([&entering, released, &held] {
        if (held.exchange(true))
            return;
        entering.set_value();
        released.wait_for(std::chrono::seconds(20));
    });
    auto shaken = std::async(std::launch::async, [&late]() -> int {
        try {
            return late.handshake();
        } catch (const std::exception&) {
            return -1; // the connection closed unanswered
        }
    });
    ASSERT_EQ(entering.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto stopping = test::run_async([this] { stop_server(); });
    // The first client's session gone: the stop has dropped the sessions.
    const auto sessions = owner->get<socket_session_map_component>();
    EXPECT_TRUE(test::eventually([&] {
        const auto hold = sessions->read_lock();
        return sessions->size() == 0;
    }));
    release.set_value();
    const bool stopped_in_time = stopping.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    EXPECT_TRUE(stopped_in_time) << "the stop waited for the late client";
    // Let a stop that waited go, so that the test ends.
    late.socket->close();
    stopping.get();
    set_user_entry_hook({});
    EXPECT_NE(shaken.get(), 0);
}

TEST(server_tcp_machine, accept_waits_only_after_a_shortage)
{
    namespace error = boost::asio::error;
    const struct
    {
        boost::system::error_code ec;
        bool waits;
    } rows[] = {
        {error::no_descriptors, true},
        {make_error_code(boost::system::errc::too_many_files_open_in_system), true},
        {error::no_buffer_space, true},
        {error::no_memory, true},
        {error::connection_aborted, false},
        {error::connection_reset, false},
        {error::operation_aborted, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ec.message());
        EXPECT_EQ(server_tcp_machine_component::accept_retry_delay(row.ec) > std::chrono::milliseconds::zero(),
                  row.waits);
    }
}

TEST_F(server_fixture, registration_refuses_another_users_kyber_key)
{
    start_server();
    test_client first;
    first.connect(port);
    ASSERT_EQ(first.handshake(), 0);

    // Own signing keys with the first user's public Kyber key: no row matches all three
    // keys, and the insert conflicts instead of handing over the first user's row.
    test_client second;
    second.keys->get<kyber_component>()->set_public_key(first.keys->get<kyber_component>()->public_key());
    second.connect(port);
    EXPECT_EQ(second.handshake(), static_cast<std::uint8_t>(socket_error::invalid_access));
    // The conflict is an answer, not a failure of the database: its one line and no other.
    const std::string errors = log_text("error");
    EXPECT_EQ(test::count_of(errors, "\n"), 1u) << errors;
    EXPECT_NE(errors.find("Unable to insert user: "), std::string::npos);
    EXPECT_EQ(sql_count("user"), 1u);
}

TEST_F(server_fixture, access_rules_for_users_not_in_memory)
{
    start_server();
    const auto whitelist = owner->get<user_whitelist_component>();
    const auto blacklist = owner->get<user_blacklist_component>();
    whitelist->add(std::string(64, 'w'));
    blacklist->add(std::string(64, 'b'));
    whitelist->add(std::string(64, 'x'));
    blacklist->add(std::string(64, 'x'));
    const struct
    {
        const char* name;
        char hash_byte;
        bool private_server;
        bool allowed;
        std::uint32_t bits;
    } rows[] = {
        {"public, unlisted", 'u', false, true, 0},
        {"public, blacklisted", 'b', false, false, user_component::bit_blacklisted},
        {"private, unlisted", 'u', true, false, 0},
        {"private, whitelisted", 'w', true, true, user_component::bit_whitelisted},
        // The whitelist is asked first and the blacklisted bit is left as it was: the rule of
        // every later request lets the user in as the handshake did.
        {"public, on both lists", 'x', false, true, user_component::bit_whitelisted | user_component::bit_blacklisted},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        config->set_private(row.private_server);
        const auto user = make_user_entity(owner);
        const auto profile = user->get<user_component>();
        profile->hash = std::string(64, row.hash_byte);
        profile->set_blacklisted(!row.private_server); // rewritten on a public server
        EXPECT_EQ(machine->check_access(user), row.allowed);
        EXPECT_EQ(profile->flags.load() & ~user_component::bit_active, row.bits);
        EXPECT_EQ(machine->authorized(user), row.allowed);
    }
}

TEST_F(server_fixture, admin_mode_makes_exactly_one_admin_among_concurrent_handshakes)
{
    start_server(/*admin_mode=*/true);
    constexpr int contenders = 8;
    std::vector<std::shared_ptr<entity>> users;
    for (int i = 0; i < contenders; ++i) {
        users.push_back(make_user_entity(owner));
        users.back()->get<user_component>()->hash = std::string(64, static_cast<char>('a' + i));
    }
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (const auto& user : users)
        threads.emplace_back([&, user] {
            while (!go.load()) {
            }
            machine->check_access(user);
        });
    go = true;
    for (auto& t : threads)
        t.join();
    int admins = 0;
    for (const auto& user : users)
        admins += user->get<user_component>()->is_admin() ? 1 : 0;
    EXPECT_EQ(admins, 1);
    EXPECT_EQ(owner->get<user_admin_set_component>()->size(), 1u);
    EXPECT_FALSE(config->is_admin());
}

// A server in admin mode with its administrator connected, and the changes of a user's access
// that must refuse the user's connections: each row lets the user in before (given the user's
// hash, on a public or a private server), then takes that away.
class access_change_test : public server_fixture
{
protected:
    void start(unsigned workers)
    {
        worker_threads = workers;
        start_server(/*admin_mode=*/true);
        admin.connect(port);
        ASSERT_EQ(admin.handshake(), 0);
    }

    struct change_case
    {
        const char* name;
        bool private_server;
        std::function<void(const std::string&)> listed;
        std::function<void(const std::string&)> change;
    };

    std::vector<change_case> changes()
    {
        return {
            {"blacklisted", false, {},
             [this](const std::string& hash) { by_admin(naming(user_add_blacklist_request{}, hash)); }},
            {"taken off the whitelist", true,
             [this](const std::string& hash) { by_admin(naming(user_add_whitelist_request{}, hash)); },
             [this](const std::string& hash) { by_admin(naming(user_remove_whitelist_request{}, hash)); }},
            {"demoted by the console", true, [this](const std::string& hash) { admin_file(base58_encode(hash)); },
             [this](const std::string&) { admin_file(""); }},
        };
    }

    // The hash of a client's keys, its row written first when `known_row`.
    static std::string hash_of(const test_client& client, bool known_row)
    {
        const auto& keys = client.keys;
        const std::string dilithium = keys->get<dilithium_component>()->public_key();
        const std::string ed25519(keys->get<ed25519_component>()->public_key());
        const std::string kyber = keys->get<kyber_component>()->public_key();
        const std::string hash = make_key_hash(dilithium, ed25519, kyber);
        if (known_row)
            EXPECT_NE(user_insert({dilithium, ed25519, kyber}, hash, true, 1), 0u);
        return hash;
    }

    test_client admin;

private:
    template <class Request>
    void by_admin(const Request& request)
    {
        const auto answer =
            std::dynamic_pointer_cast<data_response>(make_data(admin.socket->write_read(request.serialize())));
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, data_status::none);
    }

    template <class Request>
    static Request naming(Request request, const std::string& hash)
    {
        request.id = 1;
        request.user_hash = hash;
        return request;
    }

    void admin_file(const std::string& line)
    {
        const std::string path = owner->get<paths_component>()->admin_folder + "/listed.txt";
        if (line.empty())
            boost::filesystem::remove(path);
        else
            std::ofstream(path) << line;
        owner->update();
    }
};

// Every device of a user connects at once while the user map does not hold the user yet (the
// first contact after a start, or a registration): each handshake is held after the map missed
// it until all have missed it. They all get the map's one entity, so a change of the user's
// access refuses every connection, not only the one whose entity entered the map.
TEST_F(access_change_test, a_change_of_access_refuses_every_connection_of_a_user_whose_handshakes_raced)
{
    constexpr int racing = 4;
    ASSERT_NO_FATAL_FAILURE(start(racing + 1));

    std::mutex lock;
    std::condition_variable all_in;
    int missed = 0;
    // Removed whatever ends the test: it holds the locals above.
    const struct hook_guard
    {
        hook_guard(std::mutex& lock, std::condition_variable& all_in, int& missed)
        {
            set_user_entry_hook([&lock, &all_in, &missed] {
                std::unique_lock held(lock);
                ++missed;
                all_in.notify_all();
                all_in.wait_for(held, std::chrono::seconds(20), [&missed] { return missed >= racing; });
            });
        }
        ~hook_guard() { set_user_entry_hook({}); }
    } hold_the_misses(lock, all_in, missed);

    // One row on one path; a fatal failure ends the row alone.
    const auto race_then_change = [&](const change_case& row, bool known_row) {
        config->set_private(row.private_server);
        test_client devices[racing];
        for (auto& device : devices) {
            device.keys = devices[0].keys;
            device.connect(port);
        }
        const std::string hash = hash_of(devices[0], known_row);
        if (row.listed)
            ASSERT_NO_FATAL_FAILURE(row.listed(hash));

        {
            const std::lock_guard held(lock);
            missed = 0;
        }
        std::vector<test::async_result<std::uint8_t>> handshakes;
        for (auto& device : devices)
            handshakes.push_back(test::run_async([&device] { return device.handshake(); }));
        for (auto& handshake : handshakes)
            ASSERT_EQ(handshake.get(), 0);
        {
            const std::lock_guard held(lock);
            ASSERT_EQ(missed, racing) << "every handshake missed the map";
        }
        const auto in_map = owner->get<user_map_component>()->get_by_hash(hash);
        ASSERT_TRUE(in_map);
        for (auto& device : devices) {
            EXPECT_EQ(machine->get_session(device.socket->session_id)->session_entity.get(), in_map.get());
            EXPECT_TRUE(device.ping());
        }

        ASSERT_NO_FATAL_FAILURE(row.change(hash));
        settle();
        for (int i = 0; i < racing; ++i) {
            SCOPED_TRACE("device " + std::to_string(i));
            EXPECT_FALSE(devices[i].ping());
            EXPECT_EQ(devices[i].refused, static_cast<std::uint8_t>(socket_error::invalid_access));
        }
    };
    for (const auto& row : changes())
        for (const bool known_row : {true, false}) {
            SCOPED_TRACE(std::string(row.name) +
                         (known_row ? ", the user known by its row" : ", the user registering"));
            race_then_change(row, known_row);
        }
}

// A change of a user's access that lands while the user's first handshake decides it: after the
// handshake read the access sets and before its entity is in the user map, where the change
// looks for it. The connection is refused all the same, at once or at its first request.
TEST_F(access_change_test, a_change_of_access_during_a_first_handshake_refuses_its_connection)
{
    ASSERT_NO_FATAL_FAILURE(start(3));
    const auto change_while_deciding = [&](const change_case& row, bool known_row) {
        config->set_private(row.private_server);
        test_client device;
        device.connect(port);
        const std::string hash = hash_of(device, known_row);
        if (row.listed)
            ASSERT_NO_FATAL_FAILURE(row.listed(hash));

        std::atomic<bool> changed{false};
        set_user_entry_hook([&] {
            if (changed.exchange(true))
                return;
            row.change(hash);
            drain_server_strand();
        });
        const std::uint8_t shaken = device.handshake();
        set_user_entry_hook({});
        ASSERT_TRUE(changed);
        if (shaken == 0) {
            EXPECT_FALSE(device.ping());
            EXPECT_EQ(device.refused, static_cast<std::uint8_t>(socket_error::invalid_access));
        } else {
            EXPECT_EQ(shaken, static_cast<std::uint8_t>(socket_error::invalid_access));
        }
    };
    for (const auto& row : changes())
        for (const bool known_row : {true, false}) {
            SCOPED_TRACE(std::string(row.name) +
                         (known_row ? ", the user known by its row" : ", the user registering"));
            change_while_deciding(row, known_row);
        }
}

TEST_F(server_fixture, dispatcher_routes_only_known_requests)
{
    start_server();
    command_component_impl dispatcher(owner);
    const auto socket = std::make_shared<pqc_socket>(owner->get<context_component>()->get_io_context());
    const auto user = make_user_entity(owner);

    auto request_of = [](std::uint16_t area, std::uint16_t type) {
        auto request = std::make_shared<server_ping_request>();
        request->area = area;
        request->type = type;
        return request;
    };
    const struct
    {
        std::shared_ptr<data> request;
        std::string line;
    } unrouted[] = {
        {request_of(9, 1008), "TCP invalid category 'quantum' from 0.0.0.0:0"},
        {request_of(2, 3), "TCP invalid category 'control' from"},
        {request_of(6, 4004), "TCP invalid server type 'get_file' from"},
        {request_of(5, 1017), "TCP invalid room type 'add_voip_user_data' from"},
        {request_of(4, 4028), "TCP invalid note type 'get_note' from"},
        {request_of(8, 1010), "TCP invalid user type '' from"},
    };
    for (const auto& row : unrouted) {
        SCOPED_TRACE(row.line);
        EXPECT_FALSE(dispatcher.execute_tcp(user, socket, row.request));
        EXPECT_NE(log_text("audit").find(row.line), std::string::npos);
    }

    // A message of another class than the row names, or not a request, is left to the request
    // loop (which closes the connection) without a line here.
    const auto before = log_text("audit");
    EXPECT_FALSE(dispatcher.execute_tcp(user, socket, std::make_shared<server_ping_response>()));
    auto not_a_request = std::make_shared<server_ping_request>();
    not_a_request->kind = 2;
    EXPECT_FALSE(dispatcher.execute_tcp(user, socket, not_a_request));
    EXPECT_EQ(log_text("audit"), before);

    const udp_endpoint sender(boost::asio::ip::make_address("127.0.0.1"), 5000);
    const auto reply = dispatcher.execute_udp(user, socket, sender, std::make_shared<server_ping_request>());
    ASSERT_TRUE(std::dynamic_pointer_cast<server_ping_response>(reply));
    EXPECT_FALSE(dispatcher.execute_udp(user, socket, sender, request_of(5, 1016)));
    EXPECT_NE(log_text("audit").find("UDP invalid room type 'add_voip_user' from 127.0.0.1:5000"), std::string::npos);
    EXPECT_FALSE(dispatcher.execute_udp(user, socket, sender, request_of(9, 3)));
    EXPECT_NE(log_text("audit").find("UDP invalid category 'quantum' from 127.0.0.1:5000"), std::string::npos);
}

} // namespace
} // namespace tav
