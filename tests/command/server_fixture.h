// A whole server in the test process: the owner entity with every server-wide component, set
// up by the command line on a temporary folder, with its TCP machine listening on a free
// loopback port; and a client of the project's own (handshake_socket) with its own keys.
// Waits are bounded; nothing is mocked.
#pragma once

#include "program/command_line.h"
#include "program/owner_entity.h"
#include "core/clock.h"
#include "core/context_component.h"
#include "core/eventually.h"
#include "core/hold_every_worker.h"
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/strand_component.h"
#include "core/shared_entity.h"
#include "core/temp_folder.h"
#include "core/time_component.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/kyber_component.h"
#include "db/table/config_component.h"
#include "db/table/sql_util_component.h"
#include "message/data_factory.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "net/handshake_socket.h"
#include "net/socket_session.h"
#include "net/socket_error_exception.h"
#include "net/socket_error_packet.h"
#include "server/content_store.h"
#include "server/device_map_component.h"
#include "server/join_write_component.h"
#include "server/server_tcp_machine_component.h"
#include "server/server_udp_machine_component.h"
#include "server/sweep.h"
#include "server/user_admin_set_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_whitelist_component.h"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tav::test {

// A client connection that also shows the raw bytes of the last frame it read, so that an
// error packet can be told on a keyed connection.
class test_socket : public handshake_socket
{
public:
    using handshake_socket::handshake_socket;
    const std::string& last_frame() const { return read_buffer; }
    // The session key, for the datagrams a test seals itself.
    aes_gcm& session_cipher() { return cipher; }
};

// How often the text holds the line (a log file's lines, say); overlapping finds count.
inline std::size_t count_of(const std::string& text, const std::string& line)
{
    std::size_t count = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

// Keys of one client: its own Dilithium5, Ed25519 and Kyber-1024 pairs.
inline std::shared_ptr<shared_entity> make_client_keys()
{
    auto keys = std::make_shared<shared_entity>();
    keys->add<dilithium_component>()->generate();
    keys->add<ed25519_component>()->generate();
    keys->add<kyber_component>()->generate();
    return keys;
}

class test_client
{
public:
    test_client() : guard_(io_.get_executor()), thread_([this] { io_.run(); }), keys(make_client_keys()) {}
    ~test_client()
    {
        if (socket)
            socket->close();
        guard_.reset();
        io_.stop();
        thread_.join();
    }

    void connect(std::uint16_t port)
    {
        socket = std::make_shared<test_socket>(io_);
        ASSERT_TRUE(socket->open("127.0.0.1", port));
    }

    // The server's refusal code, or 0 when the handshake went through.
    std::uint8_t handshake()
    {
        try {
            socket->handshake(keys);
            return 0;
        } catch (const socket_error_exception& e) {
            return e.get();
        }
    }

    // Sends the bytes in clear as one frame and answers the code of the error packet that
    // comes back (0 when something else comes).
    std::uint8_t exchange_in_clear(const std::string& bytes)
    {
        const std::string reply(socket->write_read(bytes));
        return reply.size() < 28 ? decode_socket_error_packet(reply.data(), reply.size()) : 0;
    }

    // A ping over the keyed connection: the response, or null when an error packet came back
    // (its code in `refused`).
    std::shared_ptr<server_ping_response> ping(std::uint64_t since = 0, std::uint32_t sender_id = 0)
    {
        server_ping_request request;
        request.id = 1;
        request.sender_id = sender_id;
        request.since = since;
        const std::string reply(socket->write_read(request.serialize()));
        if (reply.empty()) {
            refused = decode_socket_error_packet(socket->last_frame().data(), socket->last_frame().size());
            return nullptr;
        }
        return std::dynamic_pointer_cast<server_ping_response>(make_data(reply));
    }

    // Writes every request before reading any answer, as a client that pipelines does: each is
    // read by the server only once the one before is answered, so they queue on the server
    // strand one behind the other. The answers in order, null for one that is no data.
    std::vector<std::shared_ptr<data>> pipelined(const std::vector<std::string>& requests)
    {
        for (const auto& request : requests)
            socket->write(request);
        std::vector<std::shared_ptr<data>> answers;
        for (std::size_t i = 0; i < requests.size(); ++i)
            answers.push_back(make_data(socket->read()));
        return answers;
    }

    boost::asio::io_context& io() { return io_; }

private:
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
    std::thread thread_;

public:
    std::shared_ptr<shared_entity> keys;
    std::shared_ptr<test_socket> socket;
    std::uint8_t refused = 0;
};

class server_fixture : public ::testing::Test
{
protected:
    // The command line and the start of the owner entity, but with the listener on a free
    // port; public unless the test says private.
    void start_server(bool admin_mode = false, bool private_server = false)
    {
        owner = make_owner_entity();
        global_entity = owner;
        if (busy_timeout_ms)
            owner->get<sql_util_component>()->busy_timeout_ms = busy_timeout_ms;
        const std::string root = folder.path().string();
        const std::string threads = std::to_string(worker_threads);
        std::vector<const char*> args = {"tavrine_server", "--folder", root.c_str(), "--threads", threads.c_str()};
        if (admin_mode)
            args.push_back("--admin");
        std::ostringstream out, err;
        ASSERT_FALSE(parse_command_line(owner, static_cast<int>(args.size()), args.data(), out, err)) << err.str();
        config = owner->get<config_component>();
        config->set_private(private_server);
        config->port = 0;
        machine = owner->get<server_tcp_machine_component>();
        machine->sweep_period = sweep_period;

        const auto context = owner->get<context_component>();
        context->start();
        owner->get<log_component>()->start_summaries(context->get_io_context());
        for (const auto& set : {std::static_pointer_cast<component>(owner->get<user_admin_set_component>()),
                                std::static_pointer_cast<component>(owner->get<user_ban_set_component>()),
                                std::static_pointer_cast<component>(owner->get<user_blacklist_component>()),
                                std::static_pointer_cast<component>(owner->get<user_whitelist_component>())})
            set->start();
        std::promise<void> listening;
        machine->async_start_with([&listening] { listening.set_value(); });
        ASSERT_EQ(listening.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        port = machine->local_port();
        ASSERT_NE(port, 0);

        // A free port of its own, not the listener's number as in the real server: a UDP
        // socket that another process bound with address reuse could share that number.
        udp = owner->get<server_udp_machine_component>();
        std::promise<void> bound;
        udp->async_start_with([&bound] { bound.set_value(); });
        ASSERT_EQ(bound.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        udp_port = udp->local_port();
        ASSERT_NE(udp_port, 0);
    }

    void TearDown() override
    {
        if (owner && !stopped)
            owner->stop();
        global_entity.reset();
    }

    // Stops the server as the program does at its end, which writes the counts of the log
    // lines held back; nothing is left for TearDown to stop.
    void stop_server()
    {
        owner->stop();
        stopped = true;
    }

    // A kind of line that clients can cause at will, and what each of its lines holds.
    struct bounded_line
    {
        const char* level;
        const char* kind;
        const char* text;
    };

    // Events of a bounded kind of line so far, written or held back.
    std::uint64_t bounded_events(std::string_view kind) const
    {
        return owner->get<log_component>()->bounds().total(kind);
    }

    // Waits until each kind has counted that many events.
    void await_bounded(const std::vector<bounded_line>& lines, std::size_t events) const
    {
        for (const auto& line : lines)
            EXPECT_TRUE(eventually([&] { return bounded_events(line.kind) == events; }))
                << line.kind << ": " << bounded_events(line.kind);
    }

    // After stop_server, for kinds that counted `events` within one period: each wrote its
    // burst of lines and one summary of the rest.
    void expect_bounded(const std::vector<bounded_line>& lines, std::size_t events) const
    {
        const std::size_t burst = log_bounds::lines_per_period;
        for (const auto& line : lines) {
            const std::string text = log_text(line.level);
            const std::string summary = log_bounds::summary_text(line.kind, events - burst);
            EXPECT_EQ(count_of(text, summary), 1u) << text;
            // A summary may begin as the kind's lines do ("Unable to insert user: ").
            const std::size_t summaries = summary.starts_with(line.text) ? 1 : 0;
            EXPECT_EQ(count_of(text, line.text) - summaries, burst) << line.text;
        }
    }

    // Refusal lines "<status> in <command> (<user>)" at the level, each command's kind having
    // counted that many events: waits for them, stops the server, then expects of each kind its
    // burst of lines and one summary of the rest.
    void expect_refusals_bounded(const char* level, const std::string& status, const std::string& user,
                                 const std::map<std::string, std::size_t>& events)
    {
        for (const auto& [command, count] : events) {
            const std::string kind = status + " in " + command;
            await_bounded({{level, kind.c_str(), ""}}, count);
        }
        stop_server();
        for (const auto& [command, count] : events) {
            SCOPED_TRACE(command);
            const std::string kind = status + " in " + command;
            const std::string text = kind + " (" + user + ")";
            expect_bounded({{level, kind.c_str(), text.c_str()}}, count);
        }
    }

    // The client's devices go from both device maps as the sweep takes devices left idle (an
    // hour old); its user entity stays in the user map, which keeps every user that handshook.
    void sweep_devices_of(test_client& client)
    {
        const auto user = machine->get_session(client.socket->session_id)->session_entity;
        const auto devices = user->get<device_map_component>();
        {
            auto lock = devices->read_lock();
            for (const auto& [id, device] : *devices)
                device->get<time_component>()->set(1);
        }
        sweep_devices(owner, system_nanoseconds(), std::chrono::hours(1));
    }

    // Returns once every task queued on the server strand before it has run (a change's
    // after-answer steps run in its task, right after the answer is written), and then every
    // stored-file removal handed to the content store so far (on a worker of the event loop).
    void drain_server_strand()
    {
        std::promise<void> ran;
        boost::asio::post(owner->get<strand_component>()->get_strand(), [&ran] { ran.set_value(); });
        ASSERT_EQ(ran.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        const auto store = owner->get<content_store>();
        ASSERT_TRUE(eventually([&] { return !store->removing(); }));
    }

    // Returns once every fan-out task that the requests answered so far handed on has run. A
    // request served on a worker (a room voice join or leave, a server join) hands on its news or
    // its write after its answer is written: once every worker of the event loop is held at once,
    // each such task has ended and what it handed on is queued. Then the server strand runs every
    // change task queued before, and every worker is held at once again, so each fan-out task
    // posted before has run. Not what those tasks post or arm in turn: a room's later batches of
    // voice news (news_out waits for those too), a write or a read tried again on a timer. A test
    // that shows that someone heard nothing settles first, then looks.
    void settle()
    {
        const auto context = owner->get<context_component>();
        ASSERT_TRUE(hold_every_worker(*context));
        ASSERT_NO_FATAL_FAILURE(drain_server_strand());
        ASSERT_TRUE(hold_every_worker(*context));
    }

    // Returns once the join each client had answered is written and its news delivered. A
    // join's write comes after its answer, and one that meets another connection's lock (a
    // test's own statements, say) waits on a timer, which settle() alone does not wait for: its
    // news to every device (user_add_notify) would come after what the test does next. Its push
    // token is waited for too: not for a join whose token cannot be stored.
    void joins_written(const std::vector<test_client*>& clients)
    {
        // The task that answered a join hands its write to the strand after the answer: once
        // every worker has been held, each write is queued there, ahead of the asks below.
        ASSERT_NO_FATAL_FAILURE(settle());
        for (auto* client : clients) {
            const auto joins = machine->get_session(client->socket->session_id)->session_entity->get<join_write_component>();
            ASSERT_TRUE(joins);
            ASSERT_TRUE(eventually([&] {
                // Asked on the strand the write runs on; shared with a task that may outlast the wait.
                const auto asked = std::make_shared<std::promise<bool>>();
                auto waits = asked->get_future();
                boost::asio::post(owner->get<strand_component>()->get_strand(),
                                  [asked, joins] { asked->set_value(joins->waits()); });
                return waits.wait_for(std::chrono::seconds(20)) == std::future_status::ready && !waits.get();
            })) << "a join is still unwritten";
        }
        ASSERT_NO_FATAL_FAILURE(settle());
    }

    // Everything the log file of a level holds.
    std::string log_text(const char* level) const
    {
        std::ifstream in(folder / ("log/" + std::string(level) + ".log"));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    temp_folder folder;
    std::shared_ptr<owner_entity> owner;
    std::shared_ptr<config_component> config;
    std::shared_ptr<server_tcp_machine_component> machine;
    std::shared_ptr<server_udp_machine_component> udp;
    std::uint16_t port = 0;
    std::uint16_t udp_port = 0;
    bool stopped = false;
    // Set before start_server for a test of the sweep. Longer than any test runs: a test that
    // takes minutes on a loaded machine would otherwise see its clients, devices and voice
    // swept as idle while it works with others.
    std::chrono::nanoseconds sweep_period{std::chrono::minutes(10)};
    // Set before start_server for a test that holds more handshakes at once than this.
    unsigned worker_threads = 2;
    // Set before start_server to wait for another connection's lock less than the default.
    std::optional<std::int32_t> busy_timeout_ms;
};

} // namespace tav::test
