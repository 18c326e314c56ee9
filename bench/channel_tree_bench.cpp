// A room's edit on a large channel tree, through the real server and the project's client on
// loopback: 1,000 public channels of 200 rooms each (200,000 rooms). Each client (a user of
// the default role, which here holds every right) edits the glyph of a room of its own, one
// edit after another; the edits of all clients take turns on the server strand, where the
// tree's bound weighs the change. Measured: the round trip of one edit, with 1 and 4 editors,
// and how long a task posted to the server strand waited once the editors stopped.
#include "load_client.h"
#include "load_server.h"

#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "message/room/room_edit_request.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace {

using namespace tav;

constexpr std::uint64_t channels = 1'000;
constexpr std::uint64_t rooms_per_channel = 200;
constexpr std::size_t most_editors = 4;

// Every right for the default role; a user owning the tree, its channels, and their rooms
// with names and glyphs of a few bytes.
constexpr const char* tree_sql = R"sql(
UPDATE role SET permissions = 4294967295 WHERE id = 1;
INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key, name)
    VALUES (500000, 1, 'd', 'e', 'h', 'H', 'k', 'tree owner');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO channel(id, owner_id, created, name, secret) SELECT i, 500000, 1, 'channel ' || i, 0 FROM n;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999)
INSERT INTO room(id, channel_id, owner_id, created, name, type, glyph)
    SELECT i + 1, i / 200 + 1, 500000, 1, 'room ' || i, 1, 'g' FROM n;
)sql";

bench::load_server& the_server()
{
    return bench::seeded_load_server(tree_sql);
}

// One connected editor per thread, kept across the runs.
bench::load_client& editor(std::size_t thread)
{
    static std::array<std::unique_ptr<bench::load_client>, most_editors> editors;
    static std::mutex connecting;
    const std::lock_guard lock(connecting);
    auto& made = editors.at(thread);
    if (!made) {
        made = std::make_unique<bench::load_client>();
        made->connect_and_handshake(the_server().port);
    }
    return *made;
}

void room_edit(benchmark::State& state)
{
    auto& server = the_server();
    const auto thread = static_cast<std::uint64_t>(state.thread_index());
    auto& client = editor(thread);
    // A room of the client's own, in a channel of its own, in the middle of the tree.
    room_edit_request request;
    request.id = 1;
    request.channel_id = channels / 2 + thread;
    request.room_id = (request.channel_id - 1) * rooms_per_channel + 1;
    request.mask = 1u << 1;
    std::uint64_t edits = 0;
    for (auto _ : state) {
        // Of one length: an edit that adds no weight is kept on a tree past its bound.
        request.glyph = ++edits % 2 == 0 ? "a" : "b";
        if (!client.exchange(request)) {
            state.SkipWithError("edit refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    if (thread == 0)
        state.counters["strand_ms"] = server.strand_drain_ms();
}

BENCHMARK(room_edit)->Threads(1)->Threads(most_editors)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
