// A room removal with many stored files beside a stream of other users' changes, through the
// real server and the project's client on loopback. Another room holds 20,000 file rows; the
// removed room holds 1,000, 5,000 or 20,000 files, each stored in "obj" under its own digest.
// One client posts direct texts to a third user, one after another, while a second client
// removes the room. Measured: the round trip of every text posted from the removal's request
// until its stored files are gone (the worst is the longest the removal held another user's
// change), the same before the removal for comparison, the removal's own answer and the time
// until the last of its stored files is gone.
//
// The remover is the server's administrator (the first to join in admin mode); the poster is
// a user of the default role.
#include "load_client.h"
#include "load_server.h"

#include "core/file_util.h"
#include "core/paths_component.h"
#include "crypto/base58.h"
#include "db/sql_column.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "message/room/room_fieldless_messages.h"
#include "message/user/user_add_text_request.h"

#include <benchmark/benchmark.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tav;
using clock_type = std::chrono::steady_clock;

constexpr int rows_elsewhere = 20'000;
// How long the texts run alone before the removal, and on after its files are gone.
constexpr auto quiet_time = std::chrono::milliseconds(500);
// A removal still running after this is reported as an error.
constexpr auto patience = std::chrono::minutes(10);

bench::load_server& server()
{
    static bench::load_server made(/*admin_mode=*/true);
    return made;
}

std::uint64_t number(const std::string& sql)
{
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    return query->next_sql(sql) ? query->column(0)->get_uint64() : 0;
}

void run(const std::string& sql)
{
    sql_connection_proxy lease;
    lease->execute(sql);
}

std::string numbers(int count)
{
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
           ") ";
}

std::string obj_folder()
{
    return server().owner()->get<paths_component>()->obj_folder;
}

std::size_t stored_files()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : boost::filesystem::directory_iterator(obj_folder()))
        ++count;
    return count;
}

// The three users (the poster, the receiver of its texts, the remover), each connected, and a
// channel whose other room holds the file rows elsewhere. Made once.
struct world
{
    world()
    {
        // The first to join the server in admin mode is its administrator.
        remover.connect_and_handshake(server().port);
        remover_id = number("SELECT MAX(id) FROM user");
        receiver.connect_and_handshake(server().port);
        receiver_id = number("SELECT MAX(id) FROM user");
        poster.connect_and_handshake(server().port);
        // A change held up by the removal waits as long as it takes.
        poster.set_time_limit(std::chrono::seconds::zero());
        const std::string owner = std::to_string(remover_id);
        run("INSERT INTO channel(owner_id, created, name) VALUES(" + owner + ", 1, 'c')");
        channel_id = number("SELECT MAX(id) FROM channel");
        run("INSERT INTO room(channel_id, owner_id, created, name) VALUES(" + std::to_string(channel_id) + ", " +
            owner + ", 1, 'elsewhere')");
        const std::string room = std::to_string(number("SELECT MAX(id) FROM room"));
        run("INSERT INTO room_file(room_id, owner_id, created, name, hash, image_hash, size) " +
            numbers(rows_elsewhere) + "SELECT " + room + ", " + owner +
            ", 1, 'kept ' || i, randomblob(64), randomblob(64), 1 FROM n");
    }

    bench::load_client poster;
    bench::load_client receiver;
    bench::load_client remover;
    std::uint64_t receiver_id = 0;
    std::uint64_t remover_id = 0;
    std::uint64_t channel_id = 0;
};

world& the_world()
{
    static world made;
    return made;
}

// A new room of the channel with `files` rows, each naming a stored file of its own.
std::uint64_t room_with_files(const world& w, int files)
{
    static int rooms = 0;
    const std::string owner = std::to_string(w.remover_id);
    run("INSERT INTO room(channel_id, owner_id, created, name) VALUES(" + std::to_string(w.channel_id) + ", " + owner +
        ", 1, 'removed " + std::to_string(++rooms) + "')");
    const std::uint64_t room = number("SELECT MAX(id) FROM room");
    run("INSERT INTO room_file(room_id, owner_id, created, name, hash, size) " + numbers(files) + "SELECT " +
        std::to_string(room) + ", " + owner + ", 1, 'file ' || i, randomblob(64), 1 FROM n");
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    const std::string sql = "SELECT hash FROM room_file WHERE room_id = " + std::to_string(room);
    query->prepare(sql);
    query->run();
    const path folder(obj_folder());
    while (query->next())
        write_file(folder / base58_encode(query->get_string(0)), "x");
    return room;
}

double milliseconds(clock_type::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Round trips of the posted texts, in milliseconds, split at the removal's request.
struct waits
{
    std::vector<double> before;
    std::vector<double> during;
};

void room_removal(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    auto& w = the_world();
    // Outlives the loop: the state may read it once the run ends.
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint64_t room = room_with_files(w, files);
        const std::size_t kept = stored_files() - static_cast<std::size_t>(files);
        state.ResumeTiming();

        waits seen;
        std::atomic<bool> removing{false};
        std::atomic<bool> stop{false};
        std::atomic<bool> refused{false};
        // How long the text that failed waited for its answer.
        double failed_after_ms = 0;
        std::thread stream([&] {
            user_add_text_request text;
            text.id = 1;
            text.user_id = w.receiver_id;
            text.text = "a direct text of a usual length, some forty bytes";
            std::uint64_t nonce = 0;
            auto start = clock_type::now();
            try {
                while (!stop.load()) {
                    text.timestamp = ++nonce + static_cast<std::uint64_t>(files) * 1'000'000 + room * 1'000'000'000;
                    const bool during = removing.load();
                    start = clock_type::now();
                    if (!w.poster.exchange(text))
                        break;
                    (during ? seen.during : seen.before).push_back(milliseconds(clock_type::now() - start));
                }
            } catch (const std::exception&) {
            }
            if (!stop.load()) {
                failed_after_ms = milliseconds(clock_type::now() - start);
                refused = true;
            }
        });

        std::this_thread::sleep_for(quiet_time);
        room_remove_request remove;
        remove.id = 1;
        remove.channel_id = w.channel_id;
        remove.room_id = room;
        removing = true;
        const auto asked = clock_type::now();
        const bool removed = w.remover.exchange(remove);
        const auto answered = clock_type::now();
        while (stored_files() > kept && clock_type::now() - asked < patience)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto gone = clock_type::now();
        // A change waiting behind the last removal still counts.
        std::this_thread::sleep_for(quiet_time);
        stop = true;
        stream.join();

        if (!removed || refused || stored_files() > kept) {
            const std::string waited = std::to_string(static_cast<long>(failed_after_ms));
            error = !removed  ? "the removal was refused"
                    : refused ? "a text failed after waiting " + waited + " ms"
                              : "stored files outlived the removal";
            state.SkipWithError(error.c_str());
            break;
        }
        const auto worst = [](const std::vector<double>& all) {
            return all.empty() ? 0.0 : *std::max_element(all.begin(), all.end());
        };
        auto middle = seen.during;
        std::nth_element(middle.begin(), middle.begin() + static_cast<std::ptrdiff_t>(middle.size() / 2),
                         middle.end());
        state.counters["answer_ms"] = milliseconds(answered - asked);
        state.counters["files_gone_ms"] = milliseconds(gone - asked);
        state.counters["texts_during"] = static_cast<double>(seen.during.size());
        state.counters["worst_wait_ms"] = worst(seen.during);
        state.counters["median_wait_ms"] = middle.empty() ? 0.0 : middle[middle.size() / 2];
        state.counters["worst_wait_before_ms"] = worst(seen.before);
    }
}

BENCHMARK(room_removal)
    ->Arg(1'000)
    ->Arg(5'000)
    ->Arg(20'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
