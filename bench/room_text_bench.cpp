// Room texts against the real server in this process. `post`: texts posted by 1, 8 and 64
// clients at once into one room of a public channel whose audience is over 1,000 users
// (the insert on the server strand, then the notify walk). `page` and `search`: round trips
// of a page read (both sides of a text in the middle) and of a search in a room of 100,000
// texts, each text with one file and one mention, every tenth quoting the one before.
#include "bench_server.h"

#include "db/sql_connection.h"

#include "message/room/room_add_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_texts_request.h"
#include "message/room/room_get_texts_response.h"
#include "message/room/room_search_texts_request.h"
#include "message/room/room_search_texts_response.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <mutex>

namespace {

using namespace tav;
using bench::client;

constexpr std::uint64_t channel_id = 900;
constexpr std::uint64_t post_room = 900;
constexpr std::uint64_t read_room = 901;
constexpr std::uint64_t texts = 100'000;

// 1,000 users who are not connected; the rooms; 100,000 texts with a file and a mention each.
constexpr const char* world_sql = R"sql(
UPDATE role SET permissions = permissions | 1 WHERE id = 1;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key, name)
    SELECT 100000 + i, 1, 'd' || i, 'e' || i, 'h' || i, 'H' || i, 'k' || i, 'user ' || i FROM n;
INSERT INTO channel(id, owner_id, created, name, secret) VALUES (900, 100001, 1, 'Texts', 0);
INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (900, 900, 100001, 1, 'posts', 1),
    (901, 900, 100001, 1, 'history', 1);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO room_text(id, owner_id, room_id, created, nonce, text, quoted_id)
    SELECT 1000000 + i, 100001 + i % 1000, 901, i, i, 'text number ' || i || ' of the history',
           CASE WHEN i % 10 = 0 THEN 1000000 + i - 1 END FROM n;
INSERT INTO room_text_file(owner_id, room_id, text_id, created, hash, name, size)
    SELECT owner_id, 901, id, 1, 'f' || id, 'file ' || id || '.bin', 1000 FROM room_text WHERE room_id = 901;
INSERT INTO room_text_mention(room_id, text_id, user_id, position)
    SELECT 901, id, 100001 + id % 997, 0 FROM room_text WHERE room_id = 901;
)sql";

void seed()
{
    bench::the_server();
    static std::once_flag seeded;
    std::call_once(seeded, [] {
        sql_connection_proxy lease;
        lease->execute("BEGIN");
        lease->execute(world_sql);
        lease->execute("COMMIT");
    });
}

template <class Request>
Request in_room(std::uint64_t room_id)
{
    Request request;
    request.id = 1;
    request.channel_id = channel_id;
    request.room_id = room_id;
    return request;
}

void post(benchmark::State& state)
{
    static std::atomic<std::uint64_t> next_nonce{1};
    seed();
    client c;
    auto request = in_room<room_add_text_request>(post_room);
    request.text = std::string(200, 't');
    for (auto _ : state) {
        request.timestamp = next_nonce++;
        const auto answer = c.ask<room_add_text_response>(request);
        if (!answer || answer->status != data_status::none) {
            state.SkipWithError("post refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void page(benchmark::State& state)
{
    seed();
    client c;
    auto request = in_room<room_get_texts_request>(read_room);
    request.direction = room_get_texts_request::both;
    request.text_id = 1'000'000 + texts / 2;
    bench::page_size records;
    for (auto _ : state) {
        const auto answer = c.ask<room_get_texts_response>(request);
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

// A pattern that matches a handful of texts, so the whole room is scanned.
void search(benchmark::State& state)
{
    seed();
    client c;
    auto request = in_room<room_search_texts_request>(read_room);
    request.text = "number 4321";
    std::size_t found = 0;
    for (auto _ : state) {
        const auto answer = c.ask<room_search_texts_response>(request);
        if (!answer || answer->status != data_status::none || answer->texts.empty()) {
            state.SkipWithError("search");
            break;
        }
        found = answer->texts.size();
    }
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(post)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(page)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(search)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
