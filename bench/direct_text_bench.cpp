// Direct texts through the real server and the project's client on loopback: texts posted
// per second by 1, 8 and 64 clients at once (each post one transaction of two copies, their
// mentions and the read marker on the server strand, then the notifies of both sides), and
// a page around a text in the middle of a conversation of 10,000 texts.
//
// Every client is an administrator (admin mode), so no role lookup or limit is measured;
// each post carries one mention, and every text goes to one receiver, which is connected
// and so gets every receiver's notify.
#include "load_client.h"
#include "load_server.h"

#include "db/sql_column.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "message/mention_data.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_get_texts_request.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace tav;

constexpr int conversation_texts = 10'000;

std::uint64_t count_of(const std::string& sql)
{
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    return query->next_sql(sql) ? query->column(0)->get_uint64() : 0;
}

bench::load_server& server()
{
    static bench::load_server made(/*admin_mode=*/true);
    return made;
}

// The receiver of every text: the first user of the server.
std::uint64_t receiver()
{
    static const std::uint64_t id = [] {
        static bench::load_client sink;
        sink.connect_and_handshake(server().port);
        return count_of("SELECT MIN(id) FROM user");
    }();
    return id;
}

// Every post's own nonce, across clients.
std::uint64_t next_nonce()
{
    static std::atomic<std::uint64_t> nonce{1'000'000};
    return ++nonce;
}

void posting(benchmark::State& state)
{
    const std::uint64_t to = receiver();
    bench::load_client client;
    client.connect_and_handshake(server().port);
    user_add_text_request request;
    request.id = 1;
    request.user_id = to;
    request.text = "a direct text of a usual length, some forty bytes";
    request.mentions = {std::make_shared<mention_data>(0, to)};
    for (auto _ : state) {
        request.timestamp = next_nonce();
        if (!client.exchange(request)) {
            state.SkipWithError("post refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The caller's copy of a conversation of 10,000 texts with the receiver: the anchor in the
// middle.
std::uint64_t conversation(std::uint64_t caller)
{
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ";
    sql_connection_proxy lease;
    lease->execute("INSERT INTO user_text(owner_id, user_id, created, nonce, sent, text) " + numbers +
                   std::to_string(conversation_texts) + ") SELECT " + std::to_string(caller) + ", " +
                   std::to_string(receiver()) + ", i, i, i % 2, 'text ' || i FROM n");
    return count_of("SELECT id FROM user_text WHERE owner_id = " + std::to_string(caller) + " AND user_id = " +
                    std::to_string(receiver()) + " ORDER BY id LIMIT 1 OFFSET " +
                    std::to_string(conversation_texts / 2));
}

void page_around(benchmark::State& state)
{
    receiver();
    bench::load_client client;
    client.connect_and_handshake(server().port);
    const std::uint64_t caller = count_of("SELECT MAX(id) FROM user");
    user_get_texts_request request;
    request.id = 1;
    request.user_id = receiver();
    request.direction = 3;
    request.text_id = conversation(caller);
    for (auto _ : state) {
        if (!client.exchange(request)) {
            state.SkipWithError("page refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(posting)->Threads(1)->Threads(8)->Threads(64)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(page_around)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
