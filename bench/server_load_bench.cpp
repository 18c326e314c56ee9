// The server under load on loopback: whole handshakes per second, and ping round trips per
// second over established sessions, with 1, 8 and 64 concurrent clients. The server is the
// real one (owner entity, command line, TCP machine, dispatcher, SQLite file) in this
// process, on a free port in a temporary folder; each client is the project's own
// handshake_socket with its own keys and event loop.
//
// After the pings, `strand_drain_ms` is how long a task posted to the server strand then
// waits: the backlog of the per-request user-row writes that the request loop posts there.
// Server reads run on the worker threads with a lease each; state edits run on the server
// strand, so their rate is the strand's.
#include "load_client.h"

#include "command/command_line.h"
#include "command/owner_entity.h"
#include "core/context_component.h"
#include "core/global_entity.h"
#include "core/strand_component.h"
#include "db/table/config_component.h"
#include "message/server/server_edit_state_request.h"
#include "message/server/server_get_request.h"
#include "server/server_tcp_machine_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_whitelist_component.h"

#include <benchmark/benchmark.h>

#include <boost/asio/post.hpp>
#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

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

void handshakes(benchmark::State& state)
{
    const auto port = the_server().port;
    bench::load_client c;
    for (auto _ : state)
        c.connect_and_handshake(port);
    state.SetItemsProcessed(state.iterations());
}

void pings(benchmark::State& state)
{
    const auto port = the_server().port;
    bench::load_client c;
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

// Round trips of one request kind over an established session.
template <class Make>
void round_trips(benchmark::State& state, Make make)
{
    const auto port = the_server().port;
    bench::load_client c;
    c.connect_and_handshake(port);
    const auto request = make();
    request->id = 1;
    for (auto _ : state) {
        if (!c.exchange(*request)) {
            state.SkipWithError("request refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void server_reads(benchmark::State& state)
{
    round_trips(state, [] { return std::make_shared<server_get_request>(); });
}

void state_edits(benchmark::State& state)
{
    round_trips(state, [] {
        auto request = std::make_shared<server_edit_state_request>();
        request->mask = server_edit_state_request::mask_muted;
        return request;
    });
}

BENCHMARK(handshakes)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(2.0);
BENCHMARK(pings)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(2.0);
BENCHMARK(server_reads)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(2.0);
BENCHMARK(state_edits)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(2.0);

} // namespace
