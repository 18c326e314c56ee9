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
#include "load_server.h"

#include "message/server/server_edit_state_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/user/user_fieldless_messages.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace tav;

bench::load_server& the_server()
{
    static bench::load_server instance;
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

// A user profile read: the profile and the viewer's role test, two leased connections at once.
void user_reads(benchmark::State& state)
{
    round_trips(state, [] {
        auto request = std::make_shared<user_get_request>();
        request->user_id = 1; // the first user to have joined
        return request;
    });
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
BENCHMARK(user_reads)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(2.0);
BENCHMARK(state_edits)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->MinTime(2.0);

} // namespace
