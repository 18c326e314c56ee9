// Room files on loopback, against the real server in this process: a folder of 10,000 files
// listed whole and paged to the end, a search over their 10,000 names, a file moved into and
// out of that folder and a folder moved between two parents in a room of 1,000,000 folders
// (changes on the server strand, which ask the target's key and the tree's descent) or within
// a chain of 200,000 folders (where the descent's walk stops at the depth bound), the removal
// of a folder tree, broad or a deep chain, by its top folder or its room, the download of a
// 100 MB file in chunks of 64 KiB and of 1 MiB, and the audio stream's encoder on its own:
// seconds of audio encoded per CPU second, and the longest a single batch (the most one frame
// carries) holds the thread that makes it.
#include "bench_server.h"

#include "core/file_util.h"
#include "db/sql_column.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sql_transaction.h"
#include "message/data_response.h"
#include "message/opus_data.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_file_data_request.h"
#include "message/room/room_get_file_data_response.h"
#include "message/room/room_get_files_request.h"
#include "message/room/room_get_files_response.h"
#include "message/room/room_search_files_request.h"
#include "message/room/room_search_files_response.h"
#include "net/opus_download_task.h"
#include "server/content_store.h"

#include <benchmark/benchmark.h>

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace {

using namespace tav;
using bench::client;
using bench::sha512;
using bench::the_server;

constexpr std::uint32_t flag_all = 0x2;
constexpr int folder_files = 10'000;

struct room_rows
{
    std::uint64_t channel_id = 0;
    std::uint64_t room_id = 0;
    std::uint64_t folder_id = 0;
};

// A public channel with one room whose folder holds 10,000 stored files, and role 1 allowed
// to download them. Made once.
const room_rows& the_room(client& c)
{
    static const room_rows rows = [] {
        room_rows made;
        sql_connection_proxy lease;
        // The first client's user, made by its handshake.
        const std::uint64_t owner = 1;
        const auto permissions = select_uint64(lease.get(), "role", "permissions", {{std::uint64_t{1}, "id"}});
        sql_update_where(lease.get(), "role", {{permissions | 0x18, "permissions"}}, {std::uint64_t{1}, "id"});
        made.channel_id = sql_insert(lease.get(), "channel", {{owner, "owner_id"}, {std::uint64_t{1}, "created"}, {"c", "name"}});
        made.room_id = sql_insert(lease.get(), "room",
                                  {{made.channel_id, "channel_id"}, {owner, "owner_id"}, {std::uint64_t{1}, "created"},
                                   {"r", "name"}});
        made.folder_id = sql_insert(lease.get(), "room_folder",
                                    {{made.room_id, "room_id"}, {owner, "owner_id"}, {std::uint64_t{1}, "created"},
                                     {"f", "name"}});
        const auto transaction = sql_create_transaction(lease.get());
        transaction->begin();
        for (int i = 0; i < folder_files; ++i) {
            const std::string name = "file " + std::to_string(i);
            sql_insert(lease.get(), "room_file",
                       {{made.room_id, "room_id"}, {made.folder_id, "folder_id"}, {owner, "owner_id"},
                        {std::uint64_t{1}, "created"}, {sql_variant(sha512(name), true), "hash"}, {name, "name"},
                        {std::uint64_t{100}, "size"}});
        }
        transaction->commit();
        return made;
    }();
    (void)c;
    return rows;
}

template <class Request>
std::shared_ptr<Request> in_room(const room_rows& rows)
{
    auto request = std::make_shared<Request>();
    request->id = 1;
    request->channel_id = rows.channel_id;
    request->room_id = rows.room_id;
    return request;
}

// Lets role 1 change any room file or folder, so that each benchmark's new user may move them.
void allow_any_change(sql_connection* connection)
{
    const auto permissions = select_uint64(connection, "role", "permissions", {{std::uint64_t{1}, "id"}});
    sql_update_where(connection, "role", {{permissions | 0x38, "permissions"}}, {std::uint64_t{1}, "id"});
}

// Column 0 of the query's first row.
std::uint64_t first_number(sql_connection* connection, const std::string& sql)
{
    const auto query = sql_create_query(connection);
    return query->next_sql(sql) ? query->column(0)->get_uint64() : 0;
}

// Another room of the channel, for folders of its own.
std::uint64_t room_of_its_own(sql_connection* connection, const room_rows& rows, const char* name)
{
    return sql_insert(connection, "room",
                      {{rows.channel_id, "channel_id"}, {std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"},
                       {name, "name"}});
}

void listing_whole(benchmark::State& state)
{
    client c;
    const auto& rows = the_room(c);
    auto request = in_room<room_get_files_request>(rows);
    request->folder_id = rows.folder_id;
    request->set_flag(flag_all, true);
    std::uint8_t status = 0;
    for (auto _ : state) {
        const auto answer = c.ask<room_get_files_response>(*request);
        if (!answer)
            throw std::runtime_error("listing");
        status = code(answer->status);
    }
    // 7 when the whole listing did not fit one frame.
    state.counters["status"] = status;
}

void listing_paged(benchmark::State& state)
{
    client c;
    const auto& rows = the_room(c);
    auto request = in_room<room_get_files_request>(rows);
    request->folder_id = rows.folder_id;
    for (auto _ : state) {
        std::size_t files = 0;
        for (request->offset = 0;; request->offset += 16) {
            const auto page = c.ask<room_get_files_response>(*request);
            if (!page || page->status != data_status::none)
                throw std::runtime_error("page");
            if (page->files.empty())
                break;
            files += page->files.size();
        }
        if (files != folder_files)
            throw std::runtime_error("paged");
    }
}

void search(benchmark::State& state)
{
    client c;
    const auto& rows = the_room(c);
    auto request = in_room<room_search_files_request>(rows);
    request->text = "99";
    for (auto _ : state) {
        const auto found = c.ask<room_search_files_response>(*request);
        if (!found || found->status != data_status::none || found->files.empty())
            throw std::runtime_error("search");
    }
}

// A file of the room's top level, with a timestamp, moved into the folder of 10,000 files and
// back: two changes an iteration. Role 1 may change any file, so each benchmark's new user may.
void file_move(benchmark::State& state)
{
    client c;
    const auto& rows = the_room(c);
    static const std::uint64_t file_id = [&] {
        sql_connection_proxy lease;
        allow_any_change(lease.get());
        return sql_insert(lease.get(), "room_file",
                          {{rows.room_id, "room_id"}, {std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"},
                           {sql_variant(sha512("moved"), true), "hash"}, {"moved", "name"},
                           {std::uint64_t{100}, "size"}, {std::uint64_t{77}, "nonce"}});
    }();
    auto request = in_room<room_edit_file_request>(rows);
    request->file_id = file_id;
    request->mask = 1u << 1;
    for (auto _ : state) {
        for (const std::uint64_t folder : {rows.folder_id, std::uint64_t{0}}) {
            request->folder_id = folder;
            const auto answer = c.ask<room_edit_file_response>(*request);
            if (!answer || answer->status != data_status::none)
                throw std::runtime_error("file move");
        }
    }
}

// Moves the room's folder under each parent in turn (0: the top level), every iteration, each
// change answered `expected`.
void move_folder(benchmark::State& state, client& c, std::uint64_t channel_id, std::uint64_t room_id,
                 std::uint64_t folder_id, const std::vector<std::uint64_t>& parents, data_status expected)
{
    room_edit_folder_request request;
    request.id = 1;
    request.channel_id = channel_id;
    request.room_id = room_id;
    request.folder_id = folder_id;
    request.mask = 1u << 6;
    for (auto _ : state) {
        for (const std::uint64_t parent : parents) {
            request.parent_id = parent;
            const auto answer = c.ask<room_edit_folder_response>(request);
            if (!answer || answer->status != expected)
                throw std::runtime_error("folder move");
        }
    }
}

// A folder with a timestamp moved between two parents in a room of 1,000,000 folders: two
// changes an iteration.
void folder_move(benchmark::State& state)
{
    constexpr int room_folders = 1'000'000;
    client c;
    const auto& rows = the_room(c);
    struct tree
    {
        std::uint64_t room_id = 0;
        std::uint64_t parents[2] = {};
        std::uint64_t moved = 0;
    };
    static const tree made = [&] {
        tree t;
        sql_connection_proxy lease;
        allow_any_change(lease.get());
        t.room_id = room_of_its_own(lease.get(), rows, "tree");
        const auto transaction = sql_create_transaction(lease.get());
        transaction->begin();
        std::uint64_t made_ids[3] = {};
        for (int i = 0; i < room_folders; ++i) {
            const std::uint64_t id = sql_insert(lease.get(), "room_folder",
                                                {{t.room_id, "room_id"}, {std::uint64_t{1}, "owner_id"},
                                                 {std::uint64_t{1}, "created"}, {"folder " + std::to_string(i), "name"},
                                                 {static_cast<std::uint64_t>(i + 1), "nonce"}});
            if (i < 3)
                made_ids[i] = id;
        }
        transaction->commit();
        t.parents[0] = made_ids[0];
        t.parents[1] = made_ids[1];
        t.moved = made_ids[2];
        return t;
    }();
    move_folder(state, c, rows.channel_id, made.room_id, made.moved, {made.parents[0], made.parents[1]},
                data_status::none);
}

// A folder moved in a room whose chain of 200,000 folders, each beneath the one before, was
// built as raw rows (moves can build one as deep). Arg 0: under the folder 63 deep (the deepest
// parent a move may take, a walk of 63 levels) and back to the top level, two changes an
// iteration. Arg 1: under the chain's far end, refused with 7, one change an iteration: the walk
// up stops at the depth bound instead of reading 200,000 levels.
void folder_move_deep(benchmark::State& state)
{
    constexpr std::uint64_t chain_folders = 200'000;
    client c;
    const auto& rows = the_room(c);
    struct chain
    {
        std::uint64_t room_id = 0;
        std::uint64_t first = 0;
        std::uint64_t moved = 0;
    };
    static const chain made = [&] {
        chain t;
        sql_connection_proxy lease;
        allow_any_change(lease.get());
        t.room_id = room_of_its_own(lease.get(), rows, "chain");
        t.moved = sql_insert(lease.get(), "room_folder",
                             {{t.room_id, "room_id"}, {std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"},
                              {"moved", "name"}, {std::uint64_t{1}, "nonce"}});
        t.first = t.moved + 1;
        const std::string first = std::to_string(t.first);
        lease->execute("INSERT INTO room_folder(id, room_id, folder_id, owner_id, created, name) WITH RECURSIVE "
                       "n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                       std::to_string(chain_folders - 1) + ") SELECT " + first + " + i, " +
                       std::to_string(t.room_id) + ", CASE i WHEN 0 THEN NULL ELSE " + first +
                       " + i - 1 END, 1, 1, 'level ' || i FROM n");
        return t;
    }();
    const bool past_bound = state.range(0) != 0;
    if (past_bound)
        move_folder(state, c, rows.channel_id, made.room_id, made.moved, {made.first + chain_folders - 1},
                    data_status::invalid_limit);
    else
        move_folder(state, c, rows.channel_id, made.room_id, made.moved, {made.first + 62, 0}, data_status::none);
    state.SetLabel(past_bound ? "under the far end: refused" : "under the folder 63 deep, and back");
}

// The removal of a folder tree, each change on the server strand: Arg 0 the shape (0: 10,000
// folders three levels deep, the top's 100 children holding 99 each; 1: a chain of 900, as deep
// as a cascade that follows each level as a nested step still removes; 2: a chain of 20,000,
// built as raw rows, as moves can build one), each folder holding one file row; Arg 1 what the
// client removes (0: the tree's top folder, 1: its room). The tree is built anew, untimed,
// before each removal. A removal refused counts in `refused`.
void tree_removal(benchmark::State& state)
{
    constexpr std::uint64_t broad_children = 100;
    const std::int64_t shape = state.range(0);
    const bool whole_room = state.range(1) != 0;
    const std::uint64_t folders = shape == 0 ? 10'000 : shape == 1 ? 900 : 20'000;
    client c;
    // A nested cascade may take long to end.
    c.socket->time_limit = std::chrono::seconds::zero();
    const auto& rows = the_room(c);
    double refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::uint64_t channel_id = 0;
        std::uint64_t room_id = 0;
        std::uint64_t top = 0;
        {
            sql_connection_proxy lease;
            allow_any_change(lease.get());
            // And manage a public channel's rooms.
            const auto permissions = select_uint64(lease.get(), "role", "permissions", {{std::uint64_t{1}, "id"}});
            sql_update_where(lease.get(), "role", {{permissions | 0x100, "permissions"}}, {std::uint64_t{1}, "id"});
            // This client's user, the last one made.
            const std::uint64_t user = first_number(lease.get(), "SELECT MAX(id) FROM user");
            channel_id = sql_insert(
                lease.get(), "channel", {{user, "owner_id"}, {std::uint64_t{1}, "created"}, {"trees", "name"}});
            room_id = sql_insert(lease.get(), "room",
                                 {{channel_id, "channel_id"}, {user, "owner_id"}, {std::uint64_t{1}, "created"},
                                  {"tree", "name"}});
            top = first_number(lease.get(), "SELECT IFNULL(MAX(id), 0) + 1 FROM room_folder");
            const std::string first = std::to_string(top);
            const std::string parent =
                shape == 0 ? "CASE WHEN i = 0 THEN NULL WHEN i <= " + std::to_string(broad_children) + " THEN " +
                                 first + " ELSE " + first + " + 1 + (i - " + std::to_string(broad_children + 1) +
                                 ") % " + std::to_string(broad_children) + " END"
                           : "CASE i WHEN 0 THEN NULL ELSE " + first + " + i - 1 END";
            lease->execute("INSERT INTO room_folder(id, room_id, folder_id, owner_id, created, name) WITH RECURSIVE "
                           "n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           std::to_string(folders - 1) + ") SELECT " + first + " + i, " + std::to_string(room_id) +
                           ", " + parent + ", 1, 1, 'folder ' || i FROM n");
            lease->execute("INSERT INTO room_file(room_id, folder_id, owner_id, created, name) SELECT room_id, id, 1, "
                           "1, 'file ' || id FROM room_folder WHERE room_id = " + std::to_string(room_id));
        }
        state.ResumeTiming();
        std::shared_ptr<data_response> answer;
        if (whole_room) {
            room_remove_request request;
            request.id = 1;
            request.channel_id = channel_id;
            request.room_id = room_id;
            answer = c.ask<data_response>(request);
        } else {
            room_remove_folder_request request;
            request.id = 1;
            request.channel_id = channel_id;
            request.room_id = room_id;
            request.folder_id = top;
            answer = c.ask<data_response>(request);
        }
        if (!answer)
            throw std::runtime_error("tree removal");
        refused += answer->status != data_status::none ? 1 : 0;
    }
    (void)rows;
    state.counters["refused"] = refused;
}

void download(benchmark::State& state)
{
    constexpr std::size_t bytes = 100'000'000;
    client c;
    const auto& rows = the_room(c);
    static const std::uint64_t file_id = [&] {
        const std::string content(bytes, 'd');
        const std::string digest = sha512(content);
        file_write_claim claim;
        the_server().owner()->get<content_store>()->store_whole(content, digest, claim);
        sql_connection_proxy lease;
        return sql_insert(lease.get(), "room_file",
                          {{rows.room_id, "room_id"}, {std::uint64_t{1}, "owner_id"}, {std::uint64_t{1}, "created"},
                           {sql_variant(digest, true), "hash"}, {"big", "name"}, {std::uint64_t{bytes}, "size"}});
    }();
    auto request = in_room<room_get_file_data_request>(rows);
    request->file_id = file_id;
    request->chunk_size = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        const auto answer = c.ask<room_get_file_data_response>(*request);
        if (!answer || answer->status != data_status::none || answer->remaining != bytes)
            throw std::runtime_error("download");
        for (std::uint64_t got = 0; got < answer->remaining;)
            got += c.socket->read().size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// One minute of 48 kHz stereo, encoded in 20 ms packets in the largest batches a frame carries.
void audio(benchmark::State& state)
{
    constexpr int rate = 48'000;
    constexpr int seconds = 60;
    const std::string wav = (boost::filesystem::temp_directory_path() / "tav-room-audio.wav").string();
    {
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(wav.c_str(), SFM_WRITE, &info);
        std::vector<float> samples(static_cast<std::size_t>(rate) * 2 * seconds);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.4f * static_cast<float>(std::sin(static_cast<double>(i) * 0.031));
        sf_writef_float(file, samples.data(), static_cast<sf_count_t>(rate) * seconds);
        sf_close(file);
    }
    double longest_batch_ms = 0;
    double cpu_seconds = 0;
    for (auto _ : state) {
        opus_download_task task;
        task.path = wav;
        task.bit_rate = -1000;
        task.frame_duration = opus_download_task::audio_milliseconds(20);
        task.buffer_duration = opus_download_task::audio_milliseconds(3'600'000);
        if (!task.open())
            throw std::runtime_error("audio");
        const std::clock_t cpu_start = std::clock();
        while (true) {
            const auto start = std::chrono::steady_clock::now();
            const auto batch = task.read();
            const std::chrono::duration<double, std::milli> held = std::chrono::steady_clock::now() - start;
            longest_batch_ms = std::max(longest_batch_ms, held.count());
            if (batch.empty())
                break;
        }
        cpu_seconds += static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    }
    state.counters["audio_s_per_cpu_s"] = static_cast<double>(seconds * state.iterations()) / cpu_seconds;
    state.counters["longest_batch_ms"] = longest_batch_ms;
    remove_file(path(wav));
}

BENCHMARK(listing_whole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(listing_paged)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(search)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(file_move)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(folder_move)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(folder_move_deep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(tree_removal)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(download)->Arg(65'536)->Arg(1'048'576)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(audio)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
