// The server under load on loopback: whole handshakes per second, and ping round trips per
// second over established sessions, with 1, 8 and 64 concurrent clients. The server is the
// real one (owner entity, command line, TCP machine, dispatcher, SQLite file) in this
// process, on a free port in a temporary folder; each client is the project's own
// handshake_socket with its own keys and event loop.
//
// After the pings, `strand_drain_ms` is how long a task posted to the server strand then
// waits: the backlog of the per-request user-row writes that the request loop posts there.
#include "command/command_line.h"
#include "command/owner_entity.h"
#include "core/context_component.h"
#include "core/global_entity.h"
#include "core/shared_entity.h"
#include "core/strand_component.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/kyber_component.h"
#include "db/table/config_component.h"
#include "message/data_factory.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "net/handshake_socket.h"
#include "server/server_tcp_machine_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_whitelist_component.h"

#include <benchmark/benchmark.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tav;

// One public server for the whole run.
class server
{
public:
    server() : folder_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("tav-load-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(folder_);
        owner_ = make_owner_entity();
        global_entity = owner_;
        const std::string root = folder_.string();
        const char* args[] = {"tavrine_server", "--folder", root.c_str()};
        std::ostringstream out, err;
        if (parse_command_line(owner_, 3, args, out, err))
            throw std::runtime_error(err.str());
        auto config = owner_->get<config_component>();
        config->set_private(false);
        config->port = 0;
        owner_->get<context_component>()->start();
        owner_->get<user_admin_set_component>()->start();
        owner_->get<user_ban_set_component>()->start();
        owner_->get<user_blacklist_component>()->start();
        owner_->get<user_whitelist_component>()->start();
        auto machine = owner_->get<server_tcp_machine_component>();
        std::promise<void> listening;
        machine->async_start_with([&listening] { listening.set_value(); });
        listening.get_future().wait();
        port = machine->local_port();
    }

    // Milliseconds until a task posted to the server strand now runs.
    double strand_drain_ms()
    {
        std::promise<void> ran;
        const auto start = std::chrono::steady_clock::now();
        boost::asio::post(owner_->get<strand_component>()->get_strand(), [&ran] { ran.set_value(); });
        ran.get_future().wait();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    std::uint16_t port = 0;

private:
    boost::filesystem::path folder_;
    std::shared_ptr<owner_entity> owner_;
};

server& the_server()
{
    static server instance;
    return instance;
}

class client
{
public:
    client() : guard_(io_.get_executor()), thread_([this] { io_.run(); })
    {
        keys_ = std::make_shared<shared_entity>();
        keys_->add<dilithium_component>()->generate();
        keys_->add<ed25519_component>()->generate();
        keys_->add<kyber_component>()->generate();
    }
    ~client()
    {
        if (socket_)
            socket_->close();
        guard_.reset();
        io_.stop();
        thread_.join();
    }

    void connect_and_handshake(std::uint16_t port)
    {
        if (socket_)
            socket_->close();
        socket_ = std::make_shared<handshake_socket>(io_);
        if (!socket_->open("127.0.0.1", port))
            throw std::runtime_error("connect");
        socket_->handshake(keys_);
    }

    bool ping()
    {
        server_ping_request request;
        request.id = 1;
        const auto reply = socket_->write_read(request.serialize());
        const auto response = std::dynamic_pointer_cast<server_ping_response>(make_data(reply));
        return response && response->status == 0;
    }

private:
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
    std::thread thread_;
    std::shared_ptr<shared_entity> keys_;
    std::shared_ptr<handshake_socket> socket_;
};

void handshakes(benchmark::State& state)
{
    const auto port = the_server().port;
    client c;
    for (auto _ : state)
        c.connect_and_handshake(port);
    state.SetItemsProcessed(state.iterations());
}

void pings(benchmark::State& state)
{
    const auto port = the_server().port;
    client c;
    c.connect_and_handshake(port);
    for (auto _ : state) {
        if (!c.ping()) {
            state.SkipWithError("ping refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0)
        state.counters["strand_drain_ms"] = the_server().strand_drain_ms();
}

BENCHMARK(handshakes)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(2.0);
BENCHMARK(pings)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(2.0);

} // namespace
