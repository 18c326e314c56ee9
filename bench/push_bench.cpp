// The push road's costs. `seal_per_recipient` is the sealing alone (key conversion, a fresh
// X25519 pair and agreement, AES-GCM). `pushes_through_stand_in` posts a room text whose
// audience holds 1, 100 or 10,000 device tokens on the real server (SQLite file, request
// workers, the gateway component) and times until the project's stand-in gateway on the
// loopback interface has every push: recipients chosen, each sealed, sent and answered.
// `pings_during_pushes` is ping round trips per second over an established session, alone
// (0), while room texts to 10,000 tokens follow one another (1), and the same with every
// push sealed on the request worker that chose the recipients (2), the road pushes took
// before the sealing moved to the gateway's threads: what the pushes take from the workers.
#include "load_client.h"
#include "load_server.h"
#include "server/gateway_stand_in.h"

#include "core/hex.h"
#include "crypto/ed25519_object.h"
#include "crypto/ed25519_to_x25519.h"
#include "crypto/x25519_encrypter.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/table/fcm_token_table.h"
#include "message/fcm/fcm_add_request.h"
#include "message/room/room_add_text_request.h"
#include "server/gateway_component.h"
#include "server/text_push.h"
#include "server/user_component.h"
#include "server/user_entity.h"

#include <benchmark/benchmark.h>

#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace tav;

constexpr int most_tokens = 10'000;

void seal_per_recipient(benchmark::State& state)
{
    const ed25519_object recipient(true);
    const std::string record(400, 'r');
    for (auto _ : state) {
        x25519_encrypter encrypter(ed25519_to_x25519_public_key(recipient.public_key()));
        benchmark::DoNotOptimize(encrypter.encrypt(record));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(seal_per_recipient);

// The server with its gateway pointed at the stand-in, and 10,000 users with one token each.
// Room 1 (channel 1) reaches all of them, room 2 the first 100, room 3 the first one: the
// others muted those channels. The sender, user 10,001, has no token.
struct push_world
{
    push_world()
    {
        const auto gateway = server.owner()->get<gateway_component>();
        gateway->set_flags(gateway_component::enabled_flag);
        gateway->host = "127.0.0.1";
        gateway->port = stand_in.port();
        gateway->set_thread_count(
            gateway_component::thread_count_for(server.owner()->get<context_component>()->get_thread_count()));
        gateway->init();
        gateway->start();

        sql_connection_proxy lease;
        std::string sql = "BEGIN;";
        for (int id = 1; id <= most_tokens + 1; ++id) {
            const std::string n = std::to_string(id);
            const std::string unique = "x'" + to_hex(n) + "'";
            sql += "INSERT INTO user(id, active, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, "
                   "kyber_public_key, name) VALUES (" + n + ", 1, 1, " + unique + ", x'" +
                   to_hex(ed25519_object(true).public_key()) + "', " + unique + ", 'h" + n + "', " + unique + ", 'u" +
                   n + "');";
            if (id <= most_tokens)
                sql += "INSERT INTO fcm_token(user_id, platform, token, created, modified) VALUES (" + n + ", 2, 't" + n +
                       "', 1, 1);";
        }
        for (const char* id : {"1", "2", "3"})
            sql += std::string("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (") + id + ", 1, 1, 'c" +
                   id + "', 0);INSERT INTO room(id, channel_id, owner_id, created, name) VALUES (" + id + ", " + id +
                   ", 1, 1, 'r" + id + "');";
        for (int id = 2; id <= most_tokens; ++id) {
            const std::string n = std::to_string(id);
            if (id > 100)
                sql += "INSERT INTO user_channel_state(owner_id, channel_id, muted) VALUES (" + n + ", 2, 1);";
            sql += "INSERT INTO user_channel_state(owner_id, channel_id, muted) VALUES (" + n + ", 3, 1);";
        }
        lease->execute(sql + "COMMIT;");

        sender = make_user_entity(server.owner());
        sender->get<user_component>()->id = most_tokens + 1;
        sender->get<user_component>()->hash = std::to_string(most_tokens + 1);
    }

    static std::shared_ptr<room_add_text_request> text(std::uint64_t room)
    {
        auto request = std::make_shared<room_add_text_request>();
        request->channel_id = room;
        request->room_id = room;
        request->text_id = 1;
        request->text = std::string(300, 't');
        return request;
    }

    // Until the stand-in has `count` pushes, or the deadline passes: false then.
    bool wait_for(std::size_t count, std::chrono::seconds deadline = std::chrono::seconds(60)) const
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (stand_in.request_count() < count) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return true;
    }

    bench::load_server server;
    test::gateway_stand_in stand_in{[](const auto& request) { return test::gateway_stand_in::reply(request); },
                                    /*keep_requests=*/false};
    std::shared_ptr<entity> sender;
};

push_world& world()
{
    static push_world instance;
    return instance;
}

void pushes_through_stand_in(benchmark::State& state)
{
    auto& w = world();
    const auto tokens = static_cast<std::size_t>(state.range(0));
    const std::uint64_t room = tokens == 1 ? 3 : tokens == 100 ? 2 : 1;
    for (auto _ : state) {
        const auto before = w.stand_in.request_count();
        send_room_text_push(w.sender, push_world::text(room));
        if (!w.wait_for(before + tokens)) {
            state.SkipWithError("the stand-in did not get every push");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens));
}
BENCHMARK(pushes_through_stand_in)->Arg(1)->Arg(100)->Arg(most_tokens)->UseRealTime()->Unit(benchmark::kMillisecond);

// Room 1's pushes built the former way, all on the calling thread: the recipients, then one
// sealing per token, each request handed to the gateway on its own.
void seal_on_this_thread(push_world& w)
{
    sql_connection_proxy lease;
    const auto rows = fcm_token_get_room_tokens(lease.get(), 1, 1, most_tokens + 1);
    const std::string record(400, 'r');
    const auto gateway = w.server.owner()->get<gateway_component>();
    for (const auto& row : rows) {
        x25519_encrypter encrypter(ed25519_to_x25519_public_key(row.ed25519_public_key));
        auto request = std::make_shared<fcm_add_request>();
        request->payload = encrypter.encrypt(record);
        request->set_user_hash(row.hash);
        request->platform = row.platform;
        request->set_token(row.token);
        request->payload_type = fcm_add_request::room_payload;
        gateway->add(request);
    }
}

void pings_during_pushes(benchmark::State& state)
{
    auto& w = world();
    const bool on_workers = state.range(0) == 2;
    std::atomic<bool> streaming{state.range(0) != 0};
    std::atomic<std::size_t> texts{0};
    std::thread stream;
    if (streaming)
        stream = std::thread([&] {
            while (streaming) {
                const auto before = w.stand_in.request_count();
                if (on_workers)
                    boost::asio::post(w.server.owner()->get<context_component>()->get_io_context(),
                                      [&w] { seal_on_this_thread(w); });
                else
                    post_room_text_push(w.sender, push_world::text(1));
                if (!w.wait_for(before + most_tokens))
                    return;
                ++texts;
            }
        });
    bench::load_client c;
    c.connect_and_handshake(w.server.port);
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!c.ping()) {
            state.SkipWithError("ping refused");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    streaming = false;
    if (stream.joinable())
        stream.join();
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["pushes_per_s"] = static_cast<double>(texts.load()) * most_tokens / seconds;
}
BENCHMARK(pings_during_pushes)->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->MinTime(3.0);

} // namespace
