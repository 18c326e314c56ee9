// What the answer to a change of roles costs, the server strand's reads that fix who may lose
// sight beside its write, against the real server in this process over its SQLite file. An
// administrator's connection sends each change; beside it 5,000 other users are connected (a
// user entity in the user map and a device each, with a key and an address on a loopback
// socket that reads nothing, made in-process rather than by handshakes), and two more: the
// owner of a secret channel of one room and a holder of the roles the rows change, linked to
// that channel.
//
// The arguments are the world beside them: the secret channels of a user who is not
// connected (0 or 200,000), and the rooms loaded into the server's room map (0 or 50,000, of
// one public channel, nobody in their voice). A row makes the world it names, so any filter of
// them runs alone.
//
// `role_removal`: a role with the secret-channels bit, held by the holder and linked to the
// channel, made anew by SQL before each round and removed (server_remove_role).
// `role_one_loses_secret`: role 1, which counts for every user, loses the secret-channels bit
// (server_edit_role); the bit is given back by SQL before each round.
// `role_taken`: such a role taken from the holder (user_remove_role), given back by SQL.
// `role_revoke`: a role without bits revoked from the channel (channel_remove_role), linked
// again by SQL.
// Each round times the request's answer; the fan-out that follows it is waited out before the
// next round, untimed.
#include "in_process_users.h"
#include "load_client.h"
#include "load_server.h"
#include "user_rows.h"

#include "core/context_component.h"
#include "core/entity.h"
#include "core/hold_every_worker.h"
#include "core/permissions.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_write.h"
#include "db/table/role_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_remove_role_request.h"
#include "message/user/user_fieldless_messages.h"
#include "server/room_map_component.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tav;
using clock_type = std::chrono::steady_clock;
using bench::run_sql;

// User rows from bench::fill_user_rows: the connected others, then the channel's owner, the
// holder and the owner of the world's secret channels, who never connects.
constexpr std::uint64_t connected_others = 5'000;
constexpr std::uint64_t first_row = 10'000'000;
constexpr std::uint64_t owner_id = first_row + connected_others + 1;
constexpr std::uint64_t holder_id = owner_id + 1;
constexpr std::uint64_t far_owner_id = holder_id + 1;
// The world's rows are numbered apart from what the server makes.
constexpr std::uint64_t first_far_channel = 1'000'000;
constexpr std::uint64_t loaded_channel = 900'000;
constexpr std::uint64_t first_loaded_room = 2'000'000;
constexpr std::int64_t big_secret_channels = 200'000;
constexpr std::int64_t big_loaded_rooms = 50'000;
// A round that waits longer than this for the workers is reported as an error.
constexpr auto patience = std::chrono::seconds(300);

// The first user to join, the administrator, sends the changes.
bench::load_server& server()
{
    return bench::admin_load_server();
}

std::string numbers(std::int64_t count)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) + ") ";
}

std::uint64_t make_role(const std::string& name, std::uint64_t bits)
{
    sql_connection_proxy lease;
    return sql_insert(lease.get(), "role",
                      {{std::uint64_t{1}, "created"}, {name, "name"}, {bits, "permissions"}});
}

// The role held by the holder and linked to the channel.
void hold_and_link(std::uint64_t role, std::uint64_t channel)
{
    run_sql("INSERT INTO user_role(user_id, role_id, created) VALUES (" + std::to_string(holder_id) + ", " +
        std::to_string(role) + ", 1);INSERT INTO channel_role(channel_id, role_id, created) VALUES (" +
        std::to_string(channel) + ", " + std::to_string(role) + ", 1)");
}

class world
{
public:
    world() : users_(server().owner())
    {
        administrator.connect_and_handshake(server().port);

        bench::fill_user_rows(connected_others + 3);
        {
            sql_connection_proxy lease;
            channel = sql_insert(lease.get(), "channel",
                                 {{owner_id, "owner_id"}, {std::uint64_t{1}, "created"}, {"ours", "name"},
                                  {std::uint64_t{1}, "secret"}});
            sql_insert(lease.get(), "room",
                       {{channel, "channel_id"}, {owner_id, "owner_id"}, {std::uint64_t{1}, "created"},
                        {"hall", "name"}});
        }
        taken_role = make_role("taken", permissions::secret_channel);
        revoked_role = make_role("revoked", 0);
        // Each round gives back what the change takes: the holding, or the link.
        run_sql("INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + std::to_string(channel) + ", " +
            std::to_string(taken_role) + ", 1);INSERT INTO user_role(user_id, role_id, created) VALUES (" +
            std::to_string(holder_id) + ", " + std::to_string(revoked_role) + ", 1)");
        run_sql("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + std::to_string(loaded_channel) +
            ", " + std::to_string(far_owner_id) + ", 1, 'loaded', 0)");
        role_one_bits = role_get_default_permissions().get() | permissions::secret_channel;

        for (std::uint64_t i = 1; i <= connected_others + 2; ++i)
            devices_.push_back(users_.connect(users_.enter(first_row + i), static_cast<std::uint32_t>(i)));
    }

    // The world's secret channels and loaded rooms made, or taken away, to the counts asked.
    void resize(std::int64_t secret_channels, std::int64_t loaded_rooms)
    {
        if (secret_channels != secret_channels_) {
            run_sql("DELETE FROM channel WHERE owner_id = " + std::to_string(far_owner_id) + " AND secret = 1");
            if (secret_channels > 0)
                run_sql(numbers(secret_channels) +
                    "INSERT INTO channel(id, owner_id, created, name, secret) SELECT " +
                    std::to_string(first_far_channel) + " + i, " + std::to_string(far_owner_id) +
                    ", 1, 'far ' || i, 1 FROM n");
            secret_channels_ = secret_channels;
        }
        if (loaded_rooms != loaded_rooms_) {
            const auto rooms = server().owner()->get<room_map_component>();
            run_sql("DELETE FROM room WHERE channel_id = " + std::to_string(loaded_channel));
            for (std::int64_t i = 1; i <= loaded_rooms_; ++i)
                rooms->remove(first_loaded_room + static_cast<std::uint64_t>(i));
            if (loaded_rooms > 0) {
                run_sql(numbers(loaded_rooms) +
                        "INSERT INTO room(id, channel_id, owner_id, created, name, type) SELECT " +
                        std::to_string(first_loaded_room) + " + i, " + std::to_string(loaded_channel) + ", " +
                        std::to_string(far_owner_id) + ", 1, 'room ' || i, 1 FROM n");
                // Asked for, as a client's read of each would: loaded, nobody in their voice.
                for (std::int64_t i = 1; i <= loaded_rooms; ++i)
                    if (!rooms->get(first_loaded_room + static_cast<std::uint64_t>(i)))
                        throw std::runtime_error("a room did not load");
            }
            loaded_rooms_ = loaded_rooms;
        }
    }

    void keep_fresh() { users_.keep_fresh({&devices_}); }

    bench::load_client administrator;
    std::uint64_t channel = 0;
    std::uint64_t taken_role = 0;
    std::uint64_t revoked_role = 0;
    std::uint64_t role_one_bits = 0;

private:
    bench::in_process_users users_;
    std::vector<std::shared_ptr<entity>> devices_;
    std::int64_t secret_channels_ = 0;
    std::int64_t loaded_rooms_ = 0;
};

world& the_world(const benchmark::State& state)
{
    static world made;
    made.resize(state.range(0), state.range(1));
    made.keep_fresh();
    return made;
}

bool workers_free()
{
    return test::hold_every_worker(*server().owner()->get<context_component>(), patience);
}

// Rounds of a change: `before` readies it (untimed), the request's answer is timed, and the
// fan-out it starts is waited out (the first wait ends once the strand's task that answered
// has handed the notice on; the second, once that has run).
template <typename ready>
void rounds(benchmark::State& state, world& everyone, ready before)
{
    for (auto _ : state) {
        everyone.keep_fresh();
        const auto request = before();
        const auto start = clock_type::now();
        if (!everyone.administrator.exchange(*request)) {
            state.SkipWithError("the change was refused");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
        if (!workers_free() || !workers_free()) {
            state.SkipWithError("the fan-out did not end");
            return;
        }
    }
}

void role_removal(benchmark::State& state)
{
    auto& everyone = the_world(state);
    static std::uint64_t made = 0;
    rounds(state, everyone, [&] {
        const auto role = make_role("removed " + std::to_string(++made), permissions::secret_channel);
        hold_and_link(role, everyone.channel);
        auto request = std::make_shared<server_remove_role_request>();
        request->id = 1;
        request->role_id = role;
        return request;
    });
}

void role_one_loses_secret(benchmark::State& state)
{
    auto& everyone = the_world(state);
    rounds(state, everyone, [&] {
        run_sql("UPDATE role SET permissions = " + std::to_string(everyone.role_one_bits) + " WHERE id = 1");
        auto request = std::make_shared<server_edit_role_request>();
        request->id = 1;
        request->role_id = 1;
        request->permissions = everyone.role_one_bits & ~permissions::secret_channel;
        request->mask = server_edit_role_request::mask_permissions;
        return request;
    });
    run_sql("UPDATE role SET permissions = " + std::to_string(everyone.role_one_bits) + " WHERE id = 1");
}

void role_taken(benchmark::State& state)
{
    auto& everyone = the_world(state);
    rounds(state, everyone, [&] {
        run_sql("INSERT INTO user_role(user_id, role_id, created) VALUES (" + std::to_string(holder_id) + ", " +
            std::to_string(everyone.taken_role) + ", 1)");
        auto request = std::make_shared<user_remove_role_request>();
        request->id = 1;
        request->user_id = holder_id;
        request->role_id = everyone.taken_role;
        return request;
    });
}

void role_revoke(benchmark::State& state)
{
    auto& everyone = the_world(state);
    rounds(state, everyone, [&] {
        run_sql("INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + std::to_string(everyone.channel) +
            ", " + std::to_string(everyone.revoked_role) + ", 1)");
        auto request = std::make_shared<channel_remove_role_request>();
        request->id = 1;
        request->channel_id = everyone.channel;
        request->role_id = everyone.revoked_role;
        return request;
    });
}

// Nothing beside first, then the secret channels, both, the loaded rooms alone: each row makes
// the world it needs, and this order makes each table once.
[[maybe_unused]] const bool registered = [] {
    for (const auto& [channels, rooms] :
         {std::pair<std::int64_t, std::int64_t>{0, 0}, std::pair{big_secret_channels, std::int64_t{0}},
          std::pair{big_secret_channels, big_loaded_rooms}, std::pair{std::int64_t{0}, big_loaded_rooms}})
        for (const auto& [name, row] : {std::pair{"role_removal", &role_removal},
                                        std::pair{"role_one_loses_secret", &role_one_loses_secret},
                                        std::pair{"role_taken", &role_taken},
                                        std::pair{"role_revoke", &role_revoke}})
            benchmark::RegisterBenchmark(name, row)
                ->Args({channels, rooms})
                ->ArgNames({"secret_channels", "loaded_rooms"})
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.5);
    return true;
}();

} // namespace
