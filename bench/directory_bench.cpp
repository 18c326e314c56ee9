// The server's directory reads on a large server, through the real server and the project's
// client on loopback: the user listing in each of its modes at the first and the last page,
// a search matching a hundred users, and the channel overview of a caller who sees every
// channel (its unread and mention counts are computed for every room of the server).
//
// The server holds 10,000 active users with full-size public keys (about 4.3 KB each), eight
// roles held once or twice per user, 100 channels of 10 rooms each and 100,000 room texts
// with one mention each. The caller is the server's administrator, so every listing shows
// hidden roles too, and it has read marks in half of the rooms.
#include "load_client.h"
#include "load_server.h"

#include "db/sql_column.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_users_request.h"
#include "message/server/server_search_users_request.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace tav;

constexpr int users = 10'000;
constexpr int channels = 100;
constexpr int rooms_per_channel = 10;
constexpr int texts = 100'000;

std::uint64_t count_of(const std::string& sql)
{
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    return query->next_sql(sql) ? query->column(0)->get_uint64() : 0;
}

// Fills the server once the caller has joined (so the caller is its first user).
void populate(std::uint64_t caller)
{
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ";
    const std::string me = std::to_string(caller);
    sql_connection_proxy lease;
    const auto run_sql = [&lease](const std::string& sql) { lease->execute(sql); };
    run_sql("BEGIN");
    run_sql("INSERT INTO user(active, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, "
            "kyber_public_key, modified, name) " +
            numbers + std::to_string(users) +
            ") SELECT 1, 1, randomblob(2592), randomblob(32), 'Zhu' || printf('%05d', i), 'Zhu' || printf('%05d', i), "
            "randomblob(1568), CAST(strftime('%s', 'now') AS INTEGER) * 1000 - i, 'u' || printf('%05d', i) FROM n");
    run_sql("INSERT INTO role(id, created, name, rank, visible) " + numbers +
            "8) SELECT 9 + i, 1, 'role' || i, i, i % 2 FROM n");
    run_sql("INSERT INTO user_role(role_id, user_id, created) SELECT 10 + id % 8, id, 1 FROM user WHERE id <> " + me);
    run_sql("INSERT INTO user_role(role_id, user_id, created) SELECT 10 + (id + 3) % 8, id, 1 FROM user WHERE id % 5 = 0 "
            "AND id <> " +
            me);
    run_sql("INSERT INTO channel(id, owner_id, created, name, secret, color) " + numbers + std::to_string(channels) +
            ") SELECT i, " + me + ", 1, 'channel' || i, i % 3 = 0, i FROM n");
    run_sql("INSERT INTO room(id, channel_id, owner_id, created, name, type) " + numbers +
            std::to_string(channels * rooms_per_channel) + ") SELECT i, (i - 1) / " + std::to_string(rooms_per_channel) +
            " + 1, " + me + ", 1, 'room' || i, 0 FROM n");
    run_sql("INSERT INTO room_text(id, owner_id, room_id, created) " + numbers + std::to_string(texts) +
            ") SELECT i, 2 + i % " + std::to_string(users) + ", 1 + i % " +
            std::to_string(channels * rooms_per_channel) + ", i FROM n");
    run_sql("INSERT INTO room_text_mention(room_id, text_id, user_id, position) SELECT room_id, id, CASE WHEN id % 10 = 0 "
            "THEN " +
            me + " ELSE 2 + id % 97 END, 0 FROM room_text");
    run_sql("INSERT INTO user_room_state(owner_id, room_id, last_read_id) SELECT " + me +
            ", id, id * 50 FROM room WHERE id % 2 = 0");
    run_sql("COMMIT");
}

// The one caller of every benchmark here: the first to join, hence the administrator.
bench::load_client& caller()
{
    static bench::load_server server(/*admin_mode=*/true);
    static bench::load_client& client = [] () -> bench::load_client& {
        static bench::load_client made;
        made.connect_and_handshake(server.port);
        populate(count_of("SELECT MIN(id) FROM user"));
        return made;
    }();
    return client;
}

void round_trips(benchmark::State& state, const data& request)
{
    auto& client = caller();
    for (auto _ : state) {
        if (!client.exchange(request)) {
            state.SkipWithError("request refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The listing's last page starts this many rows in: users, or user-role rows for the mode
// that lists every role.
std::uint64_t last_page_offset(std::uint32_t flags)
{
    const auto rows = flags == server_get_users_request::flag_all_roles
                          ? count_of("SELECT COUNT(*) FROM user AS u LEFT JOIN user_role AS ur ON ur.user_id = u.id "
                                     "WHERE u.active = 1")
                          : count_of("SELECT COUNT(*) FROM user WHERE active = 1");
    return rows - rows % 16;
}

void user_listing(benchmark::State& state)
{
    const auto flags = static_cast<std::uint32_t>(state.range(0));
    const bool last_page = state.range(1) != 0;
    caller();
    server_get_users_request request;
    request.id = 1;
    request.flags = flags;
    request.offset = last_page ? last_page_offset(flags) : 0;
    round_trips(state, request);
}

void user_search(benchmark::State& state)
{
    caller();
    server_search_users_request request;
    request.id = 1;
    request.flags = server_search_users_request::flag_top_role;
    request.text = "u001"; // u00100 to u00199
    round_trips(state, request);
}

void channel_overview(benchmark::State& state)
{
    caller();
    server_get_channels_request request;
    request.id = 1;
    round_trips(state, request);
}

// Modes: 0 by name, 4 by top role, 8 with every role; first (0) and last (1) page. The
// recent listing (2) has no pages: it is the 256 newest users that fit one frame.
BENCHMARK(user_listing)
    ->ArgNames({"flags", "last_page"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(user_search)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(channel_overview)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
