// Quantum reads and notifies against the real server in this process. The shipped dispatcher
// leaves the quantum area unrouted, so the server here takes the tests' dispatcher seam.
// `page`: round trips of a both-sides page in a quantum of 10,000 texts, each with a file and
// a mention, every tenth quoting the one before. `text_notify`: one text's notify to the
// quantum's 1,000 members (the member query, then the fan-out's walk over members who are
// not connected).
#include "bench_server.h"

#include "db/sql_connection.h"

#include "../tests/command/quantum/quantum_dispatcher.h"

#include "command/quantum/quantum_command.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_texts_request.h"
#include "message/quantum/quantum_get_texts_response.h"
#include "server/notify.h"

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

using namespace tav;
using bench::client;

constexpr std::uint64_t quantum_id = 77;
constexpr std::uint64_t first_text = 1'000'000;
constexpr std::uint64_t texts = 10'000;

constexpr const char* world_sql = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key, name)
    SELECT 100000 + i, 1, 'd' || i, 'e' || i, 'h' || i, 'H' || i, 'k' || i, 'user ' || i FROM n;
INSERT INTO quantum(id, created, modified) VALUES (77, 1, 1);
INSERT INTO quantum_user(quantum_id, user_id, created, modified) SELECT 77, id, 1, 1 FROM user WHERE id > 100000;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO quantum_text(id, owner_id, quantum_id, created, nonce, text, quoted_id)
    SELECT 1000000 + i, 100001 + i % 1000, 77, i, i, 'text number ' || i,
           CASE WHEN i % 10 = 0 THEN 1000000 + i - 1 END FROM n;
INSERT INTO quantum_text_file(owner_id, quantum_id, text_id, created, hash, name, size)
    SELECT owner_id, 77, id, 1, 'f' || id, 'file ' || id, 1000 FROM quantum_text;
INSERT INTO quantum_text_mention(quantum_id, text_id, user_id, position)
    SELECT 77, id, 100001 + id % 997, 0 FROM quantum_text;
)sql";

void seed()
{
    static std::once_flag seeded;
    std::call_once(seeded, [] {
        test::route_quantum_area(bench::the_server().owner());
        sql_connection_proxy lease;
        lease->execute("BEGIN");
        lease->execute(world_sql);
        lease->execute("COMMIT");
    });
}

void page(benchmark::State& state)
{
    seed();
    client c;
    quantum_get_texts_request request;
    request.id = 1;
    request.quantum_id = quantum_id;
    request.direction = quantum_get_texts_request::both;
    request.text_id = first_text + texts / 2;
    bench::page_size records;
    for (auto _ : state) {
        const auto answer = c.ask<quantum_get_texts_response>(request);
        if (!answer || answer->status != data_status::none || answer->texts.empty()) {
            state.SkipWithError("page");
            break;
        }
        records = bench::measure_page(answer->texts);
    }
    state.counters["texts"] = static_cast<double>(records.texts);
    state.counters["files"] = static_cast<double>(records.files);
    state.counters["mentions"] = static_cast<double>(records.mentions);
    state.counters["quotes"] = static_cast<double>(records.quotes);
    state.SetItemsProcessed(state.iterations());
}

void text_notify(benchmark::State& state)
{
    seed();
    auto notify = std::make_shared<quantum_add_text_notify>();
    notify->quantum_id = quantum_id;
    const notice members = quantum_members(notify, quantum_id);
    std::size_t audience = 0;
    for (auto _ : state) {
        const auto users = members.compute_users();
        notify_users(users, notify, true);
        audience = users.size();
    }
    state.counters["audience"] = static_cast<double>(audience);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(page)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(text_notify)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
