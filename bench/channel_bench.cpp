// The channel commands under load. `channel_reads`: round trips per second of a read of a
// secret channel with 200 rooms, 50 granted roles and 1,000 direct members (every client is
// one of them), with 1 and 8 clients. `edit_notify`: the notify task of an edit of a public
// channel of 10,000 users, that is the audience query and the fan-out (to users that are
// not connected, so it measures the walk, not the sending).
#include "load_client.h"
#include "load_server.h"

#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/table/channel_access_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "server/notify.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <string>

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
    static bench::load_server instance;
    static std::once_flag seeded;
    std::call_once(seeded, [] {
        sql_connection_proxy lease;
        lease->execute(world_sql);
    });
    return instance;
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

void edit_notify(benchmark::State& state)
{
    the_server();
    auto notify = std::make_shared<channel_edit_notify>();
    notify->channel_id = public_channel;
    std::size_t audience = 0;
    for (auto _ : state) {
        const auto users = channel_get_user_ids(public_channel);
        notify_users(users, notify, true);
        audience = users.size();
    }
    state.counters["audience"] = static_cast<double>(audience);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(channel_reads)->Threads(1)->Threads(8)->UseRealTime()->MinTime(2.0);
BENCHMARK(edit_notify)->UseRealTime()->MinTime(2.0);

} // namespace
