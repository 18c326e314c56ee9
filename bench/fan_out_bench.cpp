// What a secret channel's news and its removal cost beside many connected users, against the
// real server in this process. Three users, each with a device that has a key and an address
// on a loopback socket that reads nothing, are the members of a secret channel of one room;
// beside them the last argument's number of other users are connected the same way (a user
// entity in the user map and a device each, made in-process rather than by handshakes), none
// of whom sees the channel. The user table holds 50,000 more rows of users who never
// connected: the holders of two roles, of 20,000 and 50,000 of them.
//
// `three_member_news`: one news of the three-member channel (a channel edit's notice, or a
// room text's notice in its room), handed to the fan-out as a command hands it
// (channel_notice or room_notice, then frame::deliver) and timed until every worker of the
// event loop is free again; or, for its own work without the event loop's hand-offs, the same
// notice's fan-out run on the bench thread (notify_sight).
// `three_member_removal`: the removal of such a channel, made anew before each round, through
// the real command on an administrator's connection: its answer (the strand's work) and then
// its fan-out, until every worker is free again.
// `holder_news`: for contrast, the channel edit's notice in a secret channel with the same
// three members whose linked role the 20,000 or 50,000 rows hold (none of them connected).
// `worker_hold`: what waiting until every worker is free costs with nothing to wait for, the
// floor of the rows timed that way.
#include "in_process_users.h"
#include "load_client.h"
#include "load_server.h"
#include "user_rows.h"

#include "command/channel/channel_guard.h"
#include "command/command_frame.h"
#include "command/room/room_command.h"
#include "core/context_component.h"
#include "core/entity.h"
#include "core/hold_every_worker.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_write.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/room/room_fieldless_messages.h"
#include "server/data_notify_list_component.h"
#include "server/device_map_component.h"
#include "server/device_multimap_component.h"
#include "server/notify.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace tav;
using clock_type = std::chrono::steady_clock;
using bench::run_sql;

constexpr std::uint64_t other_users = 20'000;
// The rows of the other connected users and of the three members, apart from the holders'
// (bench::fill_user_rows, from 10,000,001).
constexpr std::uint64_t first_other = 20'000'000;
constexpr std::uint64_t first_member = 30'000'000;
constexpr std::uint64_t members = 3;
constexpr std::array<std::uint64_t, 2> holder_counts{20'000, 50'000};
// A round that waits longer than this for the workers is reported as an error.
constexpr auto patience = std::chrono::seconds(300);

// The first user to join, the remover, is the server's administrator.
bench::load_server& server()
{
    return bench::admin_load_server();
}

std::string user_rows(std::uint64_t first, std::uint64_t count, const std::string& tag)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
           ") INSERT INTO user(id, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, "
           "kyber_public_key, name) SELECT " + std::to_string(first) + " + i, 1, '" + tag + "d' || i, '" + tag +
           "e' || i, '" + tag + "h' || i, '" + tag + "H' || i, '" + tag + "k' || i, '" + tag + " user ' || i FROM n;";
}

// A secret channel of one room owned by the first member, whose three members are members;
// linked to the role when one is given.
std::pair<std::uint64_t, std::uint64_t> three_member_channel(const std::string& name, std::uint64_t role = 0)
{
    sql_connection_proxy lease;
    const auto channel = sql_insert(lease.get(), "channel",
                                    {{first_member + 1, "owner_id"}, {std::uint64_t{1}, "created"}, {name, "name"},
                                     {std::uint64_t{1}, "secret"}});
    const auto room = sql_insert(lease.get(), "room",
                                 {{channel, "channel_id"}, {first_member + 1, "owner_id"}, {std::uint64_t{1}, "created"},
                                  {"hall", "name"}});
    const std::string id = std::to_string(channel);
    std::string sql = "INSERT INTO channel_user(channel_id, user_id, created) SELECT " + id +
                      ", id, 1 FROM user WHERE id BETWEEN " + std::to_string(first_member + 1) + " AND " +
                      std::to_string(first_member + members) + ";";
    if (role != 0)
        sql += "INSERT INTO channel_role(channel_id, role_id, created) VALUES (" + id + ", " + std::to_string(role) +
               ", 1);";
    lease->execute(sql);
    return {channel, room};
}

// Everyone of the bench: the rows, the channels, the connected users and the administrator.
class world
{
public:
    world() : users_(server().owner())
    {
        administrator.connect_and_handshake(server().port);

        bench::fill_user_rows(holder_counts.back());
        run_sql(user_rows(first_other, other_users, "o") + user_rows(first_member, members, "m"));
        for (const auto holders : holder_counts) {
            std::uint64_t role = 0;
            {
                sql_connection_proxy lease;
                role = sql_insert(lease.get(), "role",
                                  {{std::uint64_t{1}, "created"}, {"holders " + std::to_string(holders), "name"},
                                   {std::uint64_t{0}, "permissions"}});
            }
            run_sql("INSERT INTO user_role(user_id, role_id, created) SELECT id, " + std::to_string(role) +
                ", 1 FROM user WHERE id BETWEEN 10000001 AND " + std::to_string(10'000'000 + holders));
            holder_channels.push_back(three_member_channel("held by " + std::to_string(holders), role).first);
        }
        std::tie(news_channel, news_room) = three_member_channel("three members");

        for (std::uint64_t i = 1; i <= members; ++i)
            member_devices_.push_back(users_.connect(users_.enter(first_member + i), static_cast<std::uint32_t>(i)));
        for (std::uint64_t i = 1; i <= other_users; ++i)
            others_.push_back(users_.enter(first_other + i));
    }

    // The other users connected (a device each) or not (their entities stay in the user map, as
    // those of users who left do).
    void connect_others(bool connected)
    {
        if (connected == !other_devices_.empty())
            return;
        if (connected) {
            for (std::size_t i = 0; i < others_.size(); ++i)
                other_devices_.push_back(users_.connect(others_[i], static_cast<std::uint32_t>(100 + i)));
            return;
        }
        std::set<const entity*> gone;
        for (const auto& device : other_devices_)
            gone.insert(device.get());
        const auto all = server().owner()->get<device_multimap_component>();
        {
            auto lock = all->write_lock();
            for (auto it = all->begin(); it != all->end();)
                it = gone.contains(it->second.get()) ? all->erase(it) : std::next(it);
        }
        for (const auto& user : others_) {
            const auto mine = user->get<device_map_component>();
            auto lock = mine->write_lock();
            mine->clear();
        }
        other_devices_.clear();
    }

    void keep_fresh() { users_.keep_fresh({&member_devices_, &other_devices_}); }

    // The newest notify in every member's ring is the one sought, and in no other device's.
    bool only_members_heard(const std::function<bool(const data_notify&)>& sought) const
    {
        const auto newest = [&](const std::shared_ptr<entity>& device) {
            const auto ring = device->get<data_notify_list_component>();
            auto lock = ring->read_lock();
            return !ring->empty() && ring->back() && sought(*ring->back());
        };
        for (const auto& device : member_devices_)
            if (!newest(device))
                return false;
        for (const auto& device : other_devices_)
            if (newest(device))
                return false;
        return true;
    }

    bench::load_client administrator;
    std::vector<std::uint64_t> holder_channels;
    std::uint64_t news_channel = 0;
    std::uint64_t news_room = 0;

private:
    bench::in_process_users users_;
    std::vector<std::shared_ptr<entity>> member_devices_;
    std::vector<std::shared_ptr<entity>> others_;
    std::vector<std::shared_ptr<entity>> other_devices_;
};

world& the_world(std::int64_t connected)
{
    static world made;
    made.connect_others(connected != 0);
    made.keep_fresh();
    return made;
}

bool workers_free()
{
    return test::hold_every_worker(*server().owner()->get<context_component>(), patience);
}

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Hands the notice to the fan-out and waits until every worker is free (argument 0), or runs
// its fan-out on this thread (1).
bool tell(notice told, std::int64_t where)
{
    if (where == 0) {
        frame::deliver(std::move(told), nullptr);
        return workers_free();
    }
    notify_sight(told.compute_sight, told.notify, told.store);
    return true;
}

constexpr std::array where_label{"event loop", "bench thread"};

void worker_hold(benchmark::State& state)
{
    the_world(state.range(0));
    for (auto _ : state) {
        const auto start = clock_type::now();
        if (!workers_free()) {
            state.SkipWithError("the workers were not free");
            return;
        }
        state.SetIterationTime(seconds_since(start));
    }
}

// Arguments: the news (0 a channel edit, 1 a room text), where its fan-out runs, the other
// connected users.
void three_member_news(benchmark::State& state)
{
    auto& everyone = the_world(state.range(2));
    bool checked = false;
    for (auto _ : state) {
        everyone.keep_fresh();
        std::shared_ptr<data_notify> notify;
        notice told;
        if (state.range(0) == 0) {
            auto edit = std::make_shared<channel_edit_notify>();
            edit->channel_id = everyone.news_channel;
            notify = edit;
            told = channel_notice(edit, everyone.news_channel);
        } else {
            auto text = std::make_shared<room_add_text_notify>();
            text->channel_id = everyone.news_channel;
            text->room_id = everyone.news_room;
            text->text_id = 1;
            notify = text;
            told = room_notice(text, everyone.news_room);
        }
        const auto start = clock_type::now();
        if (!tell(std::move(told), state.range(1))) {
            state.SkipWithError("the fan-out did not end");
            return;
        }
        state.SetIterationTime(seconds_since(start));
        if (!checked) {
            if (!everyone.only_members_heard([&](const data_notify& heard) { return &heard == notify.get(); })) {
                state.SkipWithError("the news did not reach the members alone");
                return;
            }
            checked = true;
        }
    }
    state.SetLabel(std::string(state.range(0) == 0 ? "channel edit" : "room text") + ", " +
                   where_label[static_cast<std::size_t>(state.range(1))]);
}

// Argument: the other connected users.
void three_member_removal(benchmark::State& state)
{
    auto& everyone = the_world(state.range(0));
    static std::uint64_t made = 0;
    double answers = 0;
    bool checked = false;
    for (auto _ : state) {
        everyone.keep_fresh();
        const auto channel = three_member_channel("removed " + std::to_string(++made)).first;
        channel_remove_request request;
        request.id = 1;
        request.channel_id = channel;
        const auto start = clock_type::now();
        if (!everyone.administrator.exchange(request)) {
            state.SkipWithError("removal refused");
            return;
        }
        answers += seconds_since(start);
        // The first wait ends only once the strand's task that answered has handed the notice
        // to the fan-out; the second, once that has run.
        if (!workers_free() || !workers_free()) {
            state.SkipWithError("the fan-out did not end");
            return;
        }
        state.SetIterationTime(seconds_since(start));
        if (!checked) {
            if (!everyone.only_members_heard([&](const data_notify& heard) {
                    const auto* removal = dynamic_cast<const channel_remove_notify*>(&heard);
                    return removal && removal->channel_id == channel;
                })) {
                state.SkipWithError("the removal did not reach the members alone");
                return;
            }
            checked = true;
        }
    }
    state.counters["answer_ms"] = state.iterations() > 0 ? answers * 1000 / static_cast<double>(state.iterations()) : 0;
}

// Arguments: the role's holders (0 for 20,000, 1 for 50,000), where the fan-out runs, the
// other connected users.
void holder_news(benchmark::State& state)
{
    auto& everyone = the_world(state.range(2));
    const auto channel = everyone.holder_channels[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        everyone.keep_fresh();
        auto edit = std::make_shared<channel_edit_notify>();
        edit->channel_id = channel;
        const auto start = clock_type::now();
        if (!tell(channel_notice(edit, channel), state.range(1))) {
            state.SkipWithError("the fan-out did not end");
            return;
        }
        state.SetIterationTime(seconds_since(start));
    }
    state.SetLabel(std::to_string(holder_counts[static_cast<std::size_t>(state.range(0))]) + " holders, " +
                   where_label[static_cast<std::size_t>(state.range(1))]);
}

// Each round timed by hand: the waits and set-ups around it are not the fan-out's.
benchmark::internal::Benchmark* timed(benchmark::internal::Benchmark* rows)
{
    return rows->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

// Nobody else connected first, then the 20,000: each row makes the world it needs, so any
// filter of them runs alone.
[[maybe_unused]] const bool registered = [] {
    for (const std::int64_t connected : {std::int64_t{0}, std::int64_t{other_users}}) {
        timed(benchmark::RegisterBenchmark("worker_hold", worker_hold))->Arg(connected);
        timed(benchmark::RegisterBenchmark("three_member_news", three_member_news))
            ->ArgsProduct({{0, 1}, {0, 1}, {connected}});
        timed(benchmark::RegisterBenchmark("three_member_removal", three_member_removal))->Arg(connected);
        timed(benchmark::RegisterBenchmark("holder_news", holder_news))->ArgsProduct({{0, 1}, {0, 1}, {connected}});
    }
    return true;
}();

} // namespace
