// Stored files and server texts on loopback, against the real server in this process (owner
// entity, command line, TCP machine, dispatcher, SQLite file, content store): upload and
// download of 64 MiB in chunks of 64 KiB and of one frame (1,048,548 bytes), the re-hash of
// a resumed 64 MiB partial, one page among 10,000 texts, 4 KiB note file uploads from 1 and
// 8 clients, and one note with 100 files read. The client is the project's own
// handshake_socket. Beside them, a start's take-in of 100,000 partials an earlier run left.
#include "bench_server.h"

#include "message/note/note_fieldless_messages.h"
#include "message/server/server_fieldless_messages.h"
#include "program/command_line.h"
#include "program/owner_entity.h"
#include "core/clock.h"
#include "core/context_component.h"
#include "core/file_util.h"
#include "core/global_entity.h"
#include "core/paths_component.h"
#include "core/shared_entity.h"
#include "crypto/base58.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/hash_impl.h"
#include "crypto/kyber_component.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "db/table/config_component.h"
#include "db/table/server_text_table.h"
#include "message/data_factory.h"
#include "message/note/note_add_file_request.h"
#include "message/note/note_add_file_response.h"
#include "message/note/note_add_request.h"
#include "message/note/note_get_response.h"
#include "message/note_data.h"
#include "message/server/server_add_text_file_request.h"
#include "message/server/server_add_text_file_response.h"
#include "message/server/server_add_text_request.h"
#include "message/server/server_get_text_file_data_request.h"
#include "message/server/server_get_text_file_data_response.h"
#include "message/server/server_get_texts_request.h"
#include "message/server/server_get_texts_response.h"
#include "net/handshake_socket.h"
#include "server/content_store.h"
#include "server/server_tcp_machine_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_whitelist_component.h"

#include <benchmark/benchmark.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/filesystem/operations.hpp>

#include <atomic>
#include <future>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace tav;
using bench::client;
using bench::sha512;
using bench::the_server;

// The benchmarks fall into two groups. Most drive the shared in-process server through a client,
// sending a request and reading the answers in order from the same socket. Two others, the re-hash
// and the take-in of leftovers, call content_store directly with no client. Rows that only serve
// as ballast are written straight to the database, and next_nonce feeds both those rows and the
// requests. Each pass checks its answer and throws when it isn't the expected one, so a refused
// request can't pass for a fast one.
constexpr std::size_t file_bytes = 64 * 1024 * 1024;

// Shared by requests and directly inserted rows. The counter is atomic because note_file_uploads
// calls this from eight threads at once; the first value handed out is 2.
std::uint64_t next_nonce()
{
    static std::atomic<std::uint64_t> nonce = 1;
    return ++nonce;
}

// One text with one attachment, uploaded in chunks of `chunk` bytes.
// Answers the new text's id.
std::uint64_t upload(client& c, const std::string& content, const std::string& digest, std::size_t chunk)
{
    server_add_text_request text;
    text.id = 1;
    text.timestamp = next_nonce();
    // Announces one attachment. The text is answered once here and again after its file is
    // complete, and only that last answer is used for the text id.
    text.files = 1;
    if (!c.ask<server_add_text_response>(text))
        throw std::runtime_error("add text");
    server_add_text_file_request header;
    header.id = 1;
    header.hash = digest;
    header.name = "f";
    header.size = content.size();
    header.upload_size = content.size();
    const auto answer = c.ask<server_add_text_file_response>(header);
    // The number 255 in the message means that no answer could be read at all, as opposed to a
    // status the server sent.
    if (!answer || answer->status != data_status::none)
        throw std::runtime_error("header: status " + std::to_string(answer ? code(answer->status) : 255));
    // Starts at the first byte the server still lacks: with nothing stored, remaining equals the
    // size and sending starts at 0; with the file stored whole, remaining is 0 and the loop sends
    // nothing. substr shortens the last chunk. 67,108,864 bytes make 1,024 writes of 65,536, or 64
    // writes of 1,048,548 and a last one of 1,792.
    for (std::size_t at = content.size() - answer->remaining; at < content.size(); at += chunk)
        c.socket->write(std::string_view(content).substr(at, chunk));
    // A file already stored whole is answered once.
    if (answer->remaining != 0 && !c.read_as<server_add_text_file_response>())
        throw std::runtime_error("upload");
    // Comes after the file's own answer, and both have to be read in this order. One left on the
    // socket would stand in front of the answer to the client's next request.
    const auto final = c.read_as<server_add_text_response>();
    if (!final || final->text_id == 0)
        throw std::runtime_error("upload");
    return final->text_id;
}

// The content and its digest are made once, outside the loop, so client-side hashing isn't
// measured. The timed part is the whole of upload: the text request, the header, the chunks and
// the closing answers.
void uploads(benchmark::State& state)
{
    client c;
    const std::string content(file_bytes, 'u');
    const std::string digest = sha512(content);
    const auto store = the_server().owner()->get<content_store>();
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, the second pass would find the digest already stored, get remaining 0 and
        // send no bytes, while the throughput below would still count 64 MiB.
        remove_file(path(store->stored_path(digest)));
        state.ResumeTiming();
        upload(c, content, digest, static_cast<std::size_t>(state.range(0)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes));
}

// The file is uploaded once as untimed setup, then fetched whole in every pass with the argument
// as the request's size.
void downloads(benchmark::State& state)
{
    client c;
    const std::string content(file_bytes, 'd');
    const std::string digest = sha512(content);
    const auto text_id = upload(c, content, digest, content_store::max_frame_bytes);
    sql_connection_proxy lease;
    // upload answers only the text's id, so the attachment's id is looked up by it. The text has
    // just one file, which makes the match unique.
    const auto file_id = select_uint64(lease.get(), "server_text_file", "id", {{text_id, "text_id"}});
    for (auto _ : state) {
        server_get_text_file_data_request request;
        request.id = 1;
        request.text_id = text_id;
        request.text_file_id = file_id;
        request.size = static_cast<std::uint32_t>(state.range(0));
        const auto answer = c.ask<server_get_text_file_data_response>(request);
        if (!answer || answer->status != data_status::none)
            throw std::runtime_error("download: status " + std::to_string(answer ? code(answer->status) : 255));
        // Counts the bytes that arrive rather than the reads, so the loop holds for any chunk size
        // and leaves nothing on the socket for the next pass.
        for (std::uint64_t got = 0; got < answer->remaining;)
            got += c.socket->read().size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes));
}

// The store's first look at a resumed upload whose partial holds the whole length: the
// partial is hashed once, then renamed.
void rehash_partial(benchmark::State& state)
{
    const auto store = the_server().owner()->get<content_store>();
    const std::string content(file_bytes, 'r');
    const std::string digest = sha512(content);
    const std::string tmp = the_server().owner()->get<paths_component>()->tmp_folder;
    for (auto _ : state) {
        state.PauseTiming();
        // The previous pass ended with its partial renamed to this path. It has to go, or the
        // store would already hold the file and there would be nothing to hash.
        remove_file(path(store->stored_path(digest)));
        // The name is the digest in base58, then the user, then "part". The 7 here has to match
        // the 7 given to acquire_writer and to the upload, or the partial would belong to another
        // user.
        write_file(path(tmp) / (base58_encode(digest) + ".7.part"), content);
        // acquire_writer hands over the writer through a callback. The promise turns that into a
        // blocking wait, and since get returns only once the value is set, the captured reference
        // to slot is still valid when the callback uses it.
        std::promise<std::shared_ptr<content_store::writer>> slot;
        store->acquire_writer(digest, 7, [&slot](auto taken) { slot.set_value(taken); });
        content_store::upload upload(*store, slot.get_future().get(), 7);
        state.ResumeTiming();
        // A remaining of 0 shows that the partial was accepted at its full length. Had it been
        // ignored, open would leave all 64 MiB still to send.
        if (upload.open(content.size(), [] { return false; }) != data_status::none || upload.remaining() != 0)
            throw std::runtime_error("rehash");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file_bytes));
}

// A start that finds what an earlier run left: the argument's count of partials in "tmp",
// ten of each user, so two of each are past the count bound and go. The store takes them in
// from one listing, asking the database nothing; a store of its own each time, on a folder
// of its own.
void start_with_leftovers(benchmark::State& state)
{
    constexpr std::int64_t per_user = 10;
    // The argument counts files, not users: 100,000 partials at ten each make 10,000 users.
    const std::int64_t users = state.range(0) / per_user;
    const auto owner = std::make_shared<shared_entity>();
    const auto paths = owner->add<paths_component>();
    paths->root = (boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("tav-bench-%%%%-%%%%"))
                      .string();
    paths->init();
    std::vector<std::string> files;
    // Each file gets a digest of its own by hashing user and index together. User 3 with index 4
    // hashes "3.4", and the file name ends in ".3.part".
    for (std::int64_t user = 1; user <= users; ++user)
        for (std::int64_t i = 0; i < per_user; ++i)
            files.push_back(
                (path(paths->tmp_folder) /
                 (base58_encode(sha512(std::to_string(user) + "." + std::to_string(i))) + "." + std::to_string(user) +
                  ".part"))
                    .string());
    for (auto _ : state) {
        state.PauseTiming();
        // The last pass removed some of the partials, so the full set is laid out again while the
        // timer stands still.
        for (const auto& file : files)
            create_file(file, 1000);
        const auto store = std::make_shared<content_store>(owner);
        state.ResumeTiming();
        // The expected result is the number of partials dropped: two for each of 10,000 users, so
        // 20,000, which leaves eight per user.
        if (store->take_in_leftovers(system_nanoseconds()) != static_cast<std::size_t>(users * 2))
            throw std::runtime_error("take in");
    }
    boost::filesystem::remove_all(paths->root);
}

// Only the first text goes through the server. Its row tells which owner id the client has, and
// the other 9,999 are inserted directly under that owner, which makes them the client's own texts.
void text_page(benchmark::State& state)
{
    client c;
    server_add_text_request text;
    text.id = 1;
    text.text = "a text of the page";
    text.timestamp = next_nonce();
    const auto first = c.ask<server_add_text_response>(text);
    sql_connection_proxy lease;
    const auto owner_id = select_uint64(lease.get(), "server_text", "owner_id", {{first->text_id, "id"}});
    for (int i = 1; i < 10'000; ++i)
        server_text_insert(lease.get(), {.created = 1, .nonce = next_nonce(), .owner_id = owner_id, .text = "t"}, {});
    server_get_texts_request request;
    // Relies on the inserted rows taking consecutive ids after the first: if that one is 1, the
    // page is asked for at 5,001.
    request.id = 1;
    // Halfway down the client's own texts.
    request.text_id = first->text_id + 5'000;
    for (auto _ : state) {
        const auto page = c.ask<server_get_texts_response>(request);
        // A full page holds 16 texts. Fewer would mean the anchor missed the middle of the list.
        if (!page || page->texts.size() != 16)
            throw std::runtime_error("page");
    }
}

// A note id of 0 counts as a refusal, just like a missing answer.
std::uint64_t add_note(client& c)
{
    note_add_request note;
    note.id = 1;
    note.timestamp = next_nonce();
    note.name = "n";
    const auto added = c.ask<note_add_response>(note);
    if (!added || added->note_id == 0)
        throw std::runtime_error("add note");
    return added->note_id;
}

// 4 KiB files, each new to the store, attached to a note of each client's own: the checks,
// the upload through the store and the insert on the server strand, per file.
void note_file_uploads(benchmark::State& state)
{
    constexpr std::size_t note_file_bytes = 4096;
    client c;
    const std::uint64_t note_id = add_note(c);
    std::string content(note_file_bytes, 'n');
    for (auto _ : state) {
        const std::string nonce = std::to_string(next_nonce());
        // Overwrites the leading bytes in place, so the length stays 4,096 while the hash changes.
        // Nonce 57 gives "57nnn...". Nonces only grow, so no digit of a longer earlier one is left
        // behind, and they are unique across the threads.
        content.replace(0, nonce.size(), nonce);
        note_add_file_request request;
        request.id = 1;
        request.timestamp = next_nonce();
        request.note_id = note_id;
        request.hash = sha512(content);
        request.name = "f";
        request.size = content.size();
        request.upload_size = content.size();
        const auto first = c.ask<note_add_file_response>(request);
        // remaining has to be the full size: anything less would mean the store already held some
        // of this content and the pass would measure a shorter upload.
        if (!first || first->status != data_status::none || first->remaining != content.size())
            throw std::runtime_error("note file: status " + std::to_string(first ? code(first->status) : 255));
        c.socket->write(content);
        const auto final = c.read_as<note_add_file_response>();
        if (!final || final->file_id == 0)
            throw std::runtime_error("note file");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The hundred files are rows only, with no content stored behind their hashes, so this measures
// reading and sending the note's file list. The owner is copied from the note's own row.
void note_with_100_files(benchmark::State& state)
{
    client c;
    const std::uint64_t note_id = add_note(c);
    sql_connection_proxy lease;
    const auto owner_id = select_uint64(lease.get(), "note", "owner_id", {{note_id, "id"}});
    for (int i = 0; i < 100; ++i)
        sql_insert(lease.get(), "note_file",
                   {{note_id, "note_id"},
                    {owner_id, "owner_id"},
                    {std::uint64_t{1}, "created"},
                    {sql_variant(sha512(std::to_string(i)), true), "hash"},
                    {std::string("f") + std::to_string(i), "name"},
                    {std::uint64_t{4096}, "size"},
                    {next_nonce(), "nonce"}});
    note_get_request request;
    request.id = 1;
    request.note_id = note_id;
    for (auto _ : state) {
        const auto answer = c.ask<note_get_response>(request);
        if (!answer || !answer->note || answer->note->files.size() != 100)
            throw std::runtime_error("note");
    }
    // One item is one note read, not one file.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Real time is used throughout because much of the work runs on the server's threads, which the
// CPU time of the benchmark thread would leave out.
BENCHMARK(uploads)->Arg(65'536)->Arg(1'048'548)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(downloads)->Arg(65'536)->Arg(1'048'548)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(rehash_partial)->Unit(benchmark::kMillisecond)->UseRealTime();
// The pass count is fixed because the library picks its own from timed work alone, and every extra
// pass would also recreate 100,000 files off the clock.
BENCHMARK(start_with_leftovers)->Arg(100'000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(text_page)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(note_file_uploads)->Threads(1)->Threads(8)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(note_with_100_files)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
