// The push builders' costs: sealing one record for one recipient (key conversion, a fresh
// X25519 pair and agreement, AES-GCM), and a room text built for 10,000 device tokens from
// a real SQLite file (one statement, then one sealing per token; the gateway is left
// disabled, so nothing leaves the process).
#include "core/global_entity.h"
#include "core/paths_component.h"
#include "core/shared_entity.h"
#include "core/hex.h"
#include "crypto/ed25519_object.h"
#include "crypto/ed25519_to_x25519.h"
#include "crypto/x25519_encrypter.h"
#include "db/sql_connection.h"
#include "db/sql_connection_pool.h"
#include "db/sql_connection_proxy.h"
#include "db/table/config_component.h"
#include "db/table/sql_util_component.h"
#include "message/room/room_add_text_request.h"
#include "server/gateway_component.h"
#include "server/text_push.h"
#include "server/user_component.h"
#include "server/user_entity.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem.hpp>

#include <string>

namespace {

void seal_per_recipient(benchmark::State& state)
{
    const tav::ed25519_object recipient(true);
    const std::string record(400, 'r');
    for (auto _ : state) {
        tav::x25519_encrypter encrypter(tav::ed25519_to_x25519_public_key(recipient.public_key()));
        benchmark::DoNotOptimize(encrypter.encrypt(record));
    }
}
BENCHMARK(seal_per_recipient);

void room_text_for_10000_tokens(benchmark::State& state)
{
    const auto folder = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("tav-push-%%%%-%%%%");
    boost::filesystem::create_directories(folder);
    auto owner = std::make_shared<tav::shared_entity>();
    owner->add<tav::config_component>();
    owner->add<tav::paths_component>()->root = folder.string();
    owner->add<tav::sql_util_component>()->init();
    owner->add<tav::gateway_component>();
    tav::global_entity = owner;
    {
        tav::sql_connection_proxy lease;
        std::string users = "BEGIN;";
        for (int id = 1; id <= 10'000; ++id) {
            const std::string n = std::to_string(id);
            const std::string unique = "x'" + tav::to_hex(n) + "'";
            users += "INSERT INTO user(id, active, created, dilithium_public_key, ed25519_public_key, hash, "
                     "hash_base58, kyber_public_key, name) VALUES (" + n + ", 1, 1, " + unique + ", x'" +
                     tav::to_hex(tav::ed25519_object(true).public_key()) + "', " + unique + ", 'h" + n + "', " +
                     unique + ", 'u" + n + "');"
                     "INSERT INTO fcm_token(user_id, platform, token, created, modified) VALUES (" + n +
                     ", 2, 't" + n + "', 1, 1);";
        }
        lease->execute(users + "COMMIT;");
        lease->execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (1, 1, 1, 'c', 0);"
                       "INSERT INTO room(id, channel_id, owner_id, created, name) VALUES (1, 1, 1, 1, 'r');");
    }
    auto sender = tav::make_user_entity(owner);
    sender->get<tav::user_component>()->id = 1;
    auto request = std::make_shared<tav::room_add_text_request>();
    request->channel_id = 1;
    request->room_id = 1;
    request->text = std::string(300, 't');
    for (auto _ : state)
        tav::send_room_text_push(sender, request);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 10'000);
    tav::global_entity.reset();
    tav::sql_set_pool(std::shared_ptr<tav::sql_connection_pool>());
    boost::system::error_code ignored;
    boost::filesystem::remove_all(folder, ignored);
}
BENCHMARK(room_text_for_10000_tokens)->Unit(benchmark::kMillisecond);

} // namespace
