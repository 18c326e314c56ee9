// The channel commands under load. `channel_reads`: round trips per second of a read of a
// secret channel with 200 rooms, 50 granted roles and 1,000 direct members (every client is
// one of them), with 1 and 8 clients. `edit_notify`: the notify task of an edit of a public
// channel beside 10,000 user rows, and 40,000 more, that is the audience query and the
// fan-out: before, every user row the sight rule admits, each looked up in the user map (they
// are not connected, so it measures the walk, not the sending); now, a walk of the connected
// devices whose users the channel's sight is asked of. `strand_reads`: what a role's
// revoke, a public channel's removal and a role taken from a user read on the server strand
// beside their writes, the audience or channel list they once read against the rows the
// change touches that they read now, with 1,000 more public channels and a role of 100
// holders granted on the secret channel. `wide_role`: what the removal of a role that 10,000
// users hold, linked to 25 secret channels, reads on the server strand beside its delete,
// and what its fan-out asks to find who lost sight, per (holder, channel) pair as before and
// once per channel now. `wide_role_voice_ends`: after the answer to the removal of a role
// that 20,000 users hold, linked to 40 secret channels, how long each voice it ends lasts: a
// holder's in the first linked channel's room and in the last's, and a talker's who had the
// voice bit only through the role.
#include "load_client.h"
#include "load_server.h"
#include "user_rows.h"

#include "command/channel/channel_guard.h"
#include "command/room/room_voice.h"
#include "core/context_component.h"
#include "core/hold_every_worker.h"
#include "core/entity.h"
#include "core/permissions.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_read.h"
#include "db/sql_transaction.h"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "db/table/permission_sql.h"
#include "db/table/role_table.h"
#include "db/table/table_statement.h"
#include "db/table/user_permission_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/server/server_remove_role_request.h"
#include "server/notify.h"
#include "server/user_component.h"
#include "server/user_map_component.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tav;

constexpr std::uint64_t secret_channel = 1;
constexpr std::uint64_t public_channel = 2;

// 10,000 users, the first 1,000 direct members of the secret channel; 50 roles granted on
// it; 200 rooms in it.
constexpr const char* world_sql = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key, name)
    SELECT 100000 + i, 1, 'd' || i, 'e' || i, 'h' || i, 'H' || i, 'k' || i, 'user ' || i FROM n;
INSERT INTO channel(id, owner_id, created, name, secret)
    VALUES (1, 100001, 1, 'Secret', 1), (2, 100001, 1, 'Public', 0);
INSERT INTO channel_user(channel_id, user_id, created) SELECT 1, id, 1 FROM user WHERE id <= 101000;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
INSERT INTO role(id, created, name, permissions) SELECT 1000 + i, 1, 'role ' || i, 0 FROM n;
INSERT INTO channel_role(channel_id, role_id, created) SELECT 1, id, 1 FROM role WHERE id > 1000;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
INSERT INTO room(channel_id, owner_id, created, name) SELECT 1, 100001, 1, 'room ' || i FROM n;
)sql";

bench::load_server& the_server()
{
    return bench::seeded_load_server(world_sql);
}

// Makes every user after the seeded ones (the clients) a member of the secret channel.
void admit_clients()
{
    sql_connection_proxy lease;
    lease->execute("INSERT OR IGNORE INTO channel_user(channel_id, user_id, created) "
                   "SELECT 1, id, 1 FROM user WHERE id > 110000");
}

void channel_reads(benchmark::State& state)
{
    const auto port = the_server().port;
    bench::load_client c;
    c.connect_and_handshake(port);
    admit_clients();
    channel_get_request request;
    request.id = 1;
    request.channel_id = secret_channel;
    for (auto _ : state) {
        if (!c.exchange(request)) {
            state.SkipWithError("read refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// What the fan-out of a channel's news read before it reached only the connected: every user
// row that the sight rule admits, each then looked up in the user map.
std::set<std::uint64_t> every_viewer_row(sql_connection* c, std::uint64_t channel)
{
    static const std::string text =
        "SELECT DISTINCT u.id FROM user AS u INNER JOIN channel AS c ON c.id = ? WHERE " + sees_channel_sql("u.id");
    return query_id_set(c, text, channel, permissions::secret_channel, permissions::secret_channel);
}

// Argument 0: the form (0 before, 1 now); argument 1: user rows beside the world's.
void edit_notify(benchmark::State& state)
{
    the_server();
    bench::fill_user_rows(static_cast<std::uint64_t>(state.range(1)));
    auto notify = std::make_shared<channel_edit_notify>();
    notify->channel_id = public_channel;
    const bool before = state.range(0) == 0;
    std::size_t audience = 0;
    for (auto _ : state) {
        sql_connection_proxy lease;
        if (before) {
            const auto users = every_viewer_row(lease.get(), public_channel);
            for (const auto id : users)
                notify_user(id, notify, true);
            audience = users.size();
        } else {
            notify_sight(channel_sight(public_channel), notify, true);
        }
    }
    if (before)
        state.counters["audience"] = static_cast<double>(audience);
    state.SetLabel(before ? "before: every user row, a look-up each" : "now: the connected devices, the sight asked of them");
    state.SetItemsProcessed(state.iterations());
}

// 1,000 public channels more, and role 1001 (granted on the secret channel) held by 100
// users, the first of whom owns the channels.
constexpr const char* strand_world_sql = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000)
INSERT INTO channel(id, owner_id, created, name, secret) SELECT 10 + i, 100001, 1, 'open ' || i, 0 FROM n;
INSERT INTO user_role(user_id, role_id, created) SELECT id, 1001, 1 FROM user WHERE id BETWEEN 100001 AND 100100;
)sql";

// The server, with `sql` run once beside its world.
void the_server_with(std::once_flag& seeded, const char* sql)
{
    the_server();
    std::call_once(seeded, [sql] {
        sql_connection_proxy lease;
        lease->execute(sql);
    });
}

// What a revoke read before: the holders of the role when it is linked to the secret channel.
std::set<std::uint64_t> link_holders(sql_connection* c, std::uint64_t channel, std::uint64_t role)
{
    static const std::string text =
        "SELECT DISTINCT ur.user_id FROM channel_role AS cr INNER JOIN channel AS c ON c.id = cr.channel_id INNER JOIN "
        "user_role AS ur ON ur.role_id = cr.role_id WHERE cr.channel_id = ? AND cr.role_id = ? AND c.secret = 1";
    return query_id_set(c, text, channel, role);
}

void strand_reads(benchmark::State& state)
{
    static std::once_flag seeded;
    the_server_with(seeded, strand_world_sql);
    sql_connection_proxy lease;
    auto* c = lease.get();
    std::size_t rows = 0;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: rows = every_viewer_row(c, secret_channel).size(); break;
        case 1: rows = channel_get_role_holders_within(c, 1001, 10'000).ids.size(); break;
        case 2: rows = every_viewer_row(c, public_channel).size(); break;
        case 3: rows = channel_is_secret(c, public_channel).value_or(true) ? 1 : 0; break;
        case 4: rows = user_get_channel_ids(c, 100001).size(); break;
        case 5: rows = channel_get_role_sight_ids(c, 100001, 1001).size(); break;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(std::array{"revoke before: the channel's audience", "revoke: the role's holders",
                              "public removal before: its audience", "public removal: the flag",
                              "role taken before: the user's channels",
                              "role taken: what the role opens"}[static_cast<std::size_t>(state.range(0))]);
}

constexpr std::uint64_t wide_role = 3000;

// Role 3000, held by the 10,000 seeded users and linked to 25 secret channels of user 100001.
constexpr const char* wide_world_sql = R"sql(
INSERT INTO role(id, created, name, permissions) VALUES (3000, 1, 'wide', 0);
INSERT INTO user_role(user_id, role_id, created) SELECT id, 3000, 1 FROM user WHERE id BETWEEN 100001 AND 110000;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25)
INSERT INTO channel(id, owner_id, created, name, secret) SELECT 3000 + i, 100001, 1, 'wide ' || i, 1 FROM n;
INSERT INTO channel_role(channel_id, role_id, created) SELECT id, 3000, 1 FROM channel WHERE id BETWEEN 3001 AND 3025;
)sql";

void wide_role_removal(benchmark::State& state)
{
    static std::once_flag seeded;
    the_server_with(seeded, wide_world_sql);
    sql_connection_proxy lease;
    auto* c = lease.get();
    const auto channels = role_get_secret_channel_ids(c, wide_role);
    // No bound: every holder, as the fan-out below asks them.
    const auto holders = channel_get_role_holders_within(c, wide_role, std::numeric_limits<std::size_t>::max()).ids;
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        switch (state.range(0)) {
        case 0:
            for (const auto channel : channels)
                rows += link_holders(c, channel, wide_role).size();
            break;
        case 1:
            rows = channel_get_role_holders_within(c, wide_role, holders.size()).ids.size() +
                   role_get_secret_channel_ids(c, wide_role).size();
            break;
        case 2: {
            const auto transaction = sql_create_transaction(c);
            transaction->begin();
            rows = role_remove(c, wide_role);
            transaction->rollback();
            break;
        }
        case 3:
            for (const auto channel : channels)
                for (const auto user : holders)
                    rows += channel_can_access(c, channel, user) ? 0 : 1;
            break;
        case 4:
            for (const auto channel : channels) {
                const auto sight = channel_get_sight_among(c, channel, holders);
                std::vector<std::uint64_t> lost;
                std::set_difference(holders.begin(), holders.end(), sight->begin(), sight->end(),
                                    std::back_inserter(lost));
                rows += sight->size();
            }
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(std::array{"strand before: a row per (channel, holder)", "strand: the holders and the channels",
                              "the delete and its cascade (rolled back)",
                              "fan-out before: access asked per (channel, holder)",
                              "fan-out: each channel's sight asked of the holders once"}[static_cast<std::size_t>(state.range(0))]);
}

// 10,000 users more (20,000 in all), 40 secret channels of a room each that nobody sees but
// through a role, and a public channel with a room. Role 1 loses the voice bit: talkers hold
// it through roles of their own.
constexpr const char* voice_world_sql = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000)
INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key, name)
    SELECT 200000 + i, 1, 'vd' || i, 've' || i, 'vh' || i, 'vH' || i, 'vk' || i, 'voice user ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
INSERT INTO channel(id, owner_id, created, name, secret) SELECT 4000 + i, 100001, 1, 'linked ' || i, 1 FROM n;
INSERT INTO channel(id, owner_id, created, name, secret) VALUES (4100, 100001, 1, 'open', 0);
INSERT INTO room(id, channel_id, owner_id, created, name, type) SELECT id, id, 100001, 1, 'talk', 1 FROM channel
    WHERE id > 4000 AND id <= 4100;
INSERT INTO role(id, created, name, permissions) VALUES (4200, 1, 'manage', 512), (4201, 1, 'talk', 8192);
)sql";

constexpr std::uint64_t first_linked = 4001;
constexpr std::uint64_t last_linked = 4040;
constexpr std::uint64_t open_room = 4100;

// A client of its own and the id its handshake registered.
struct voice_user
{
    bench::load_client client;
    std::uint64_t id = 0;

    explicit voice_user(std::uint16_t port)
    {
        client.connect_and_handshake(port);
        // The newest user: the one this handshake registered.
        bench::seeded_load_server(world_sql).owner()->get<user_map_component>()->for_each(
            [this](const std::shared_ptr<entity>& user) { id = std::max(id, user->get<user_component>()->id); });
    }

    bool join(std::uint64_t room)
    {
        room_add_voip_user_request request;
        request.id = 1;
        request.channel_id = room;
        request.room_id = room;
        return client.exchange(request);
    }
};

void wide_role_voice_ends(benchmark::State& state)
{
    static std::once_flag seeded;
    the_server_with(seeded, voice_world_sql);
    const auto port = the_server().port;
    voice_user remover(port), first(port), last(port), talker(port);
    const auto execute = [](const std::string& sql) {
        sql_connection_proxy lease;
        lease->execute(sql);
    };
    const auto permissions_one = [] {
        sql_connection_proxy lease;
        return select_uint64(lease.get(), "role", "permissions", {{std::uint64_t{1}, "id"}});
    }();
    execute("UPDATE role SET permissions = " + std::to_string(permissions_one & ~permissions::room_voice) +
            " WHERE id = 1");
    execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + std::to_string(remover.id) + ", 4200, 1)");
    for (const auto* holder : {&first, &last})
        execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + std::to_string(holder->id) +
                ", 4201, 1)");

    std::uint64_t role = 5000;
    std::array<double, 3> total_ms{};
    double answer_ms = 0;
    for (auto _ : state) {
        ++role;
        const std::string id = std::to_string(role);
        execute("INSERT INTO role(id, created, name, permissions) VALUES (" + id + ", 1, 'wide " + id + "', " +
                std::to_string(permissions::room_voice) + ");"
                "INSERT INTO user_role(user_id, role_id, created) SELECT id, " + id +
                ", 1 FROM user WHERE id > 100000 AND id <= 210000;"
                "INSERT INTO channel_role(channel_id, role_id, created) SELECT id, " + id +
                ", 1 FROM channel WHERE id BETWEEN 4001 AND 4040;");
        for (const auto* holder : {&first, &last, &talker})
            execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + std::to_string(holder->id) + ", " +
                    id + ", 1)");
        if (!first.join(first_linked) || !last.join(last_linked) || !talker.join(open_room)) {
            state.SkipWithError("join");
            return;
        }
        server_remove_role_request request;
        request.id = 1;
        request.role_id = role;
        const auto asked = std::chrono::steady_clock::now();
        if (!remover.client.exchange(request)) {
            state.SkipWithError("removal refused");
            return;
        }
        const auto answered = std::chrono::steady_clock::now();
        // Each voice's end, seen from here within a millisecond.
        const std::array<std::pair<std::uint64_t, std::uint64_t>, 3> voices{
            {{first_linked, first.id}, {last_linked, last.id}, {open_room, talker.id}}};
        std::array<double, 3> ended_ms{};
        std::size_t left = voices.size();
        const auto deadline = answered + std::chrono::seconds(60);
        while (left > 0 && std::chrono::steady_clock::now() < deadline) {
            for (std::size_t i = 0; i < voices.size(); ++i)
                if (ended_ms[i] == 0 && !loaded_room_voice(voices[i].first).has_participant(voices[i].second)) {
                    ended_ms[i] = std::max(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - answered).count(),
                        1e-3);
                    --left;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (left > 0) {
            state.SkipWithError("a voice outlived the removal by a minute");
            return;
        }
        for (std::size_t i = 0; i < voices.size(); ++i)
            total_ms[i] += ended_ms[i];
        state.SetIterationTime(*std::max_element(ended_ms.begin(), ended_ms.end()) / 1000.0);
        answer_ms += std::chrono::duration<double, std::milli>(answered - asked).count();
        // The fan-out goes on after the last voice's end (the channels' removals, told to every
        // holder): the next round starts once it is done.
        if (!test::hold_every_worker(*the_server().owner()->get<context_component>(), std::chrono::seconds(300))) {
            state.SkipWithError("the fan-out did not end");
            return;
        }
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["answer_ms"] = answer_ms / rounds;
    state.counters["first_linked_ms"] = total_ms[0] / rounds;
    state.counters["last_linked_ms"] = total_ms[1] / rounds;
    state.counters["bit_only_ms"] = total_ms[2] / rounds;
    execute("UPDATE role SET permissions = " + std::to_string(permissions_one) + " WHERE id = 1");
}

BENCHMARK(channel_reads)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0);
BENCHMARK(edit_notify)->ArgsProduct({{0, 1}, {0}})->UseRealTime()->MinTime(2.0);
BENCHMARK(strand_reads)->DenseRange(0, 5)->MinTime(1.0);
BENCHMARK(wide_role_removal)->DenseRange(0, 2)->MinTime(1.0);
// Seconds each: a few rounds are enough.
BENCHMARK(wide_role_removal)->DenseRange(3, 4)->Iterations(3);
// Seconds each round, and the fan-out's tail is waited out between rounds.
BENCHMARK(wide_role_voice_ends)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
// Last, so that the rows it adds leave every figure above as it was.
BENCHMARK(edit_notify)->ArgsProduct({{0, 1}, {40000}})->UseRealTime()->MinTime(2.0);

} // namespace
