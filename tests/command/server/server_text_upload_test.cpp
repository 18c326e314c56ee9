// Attachment uploads end to end: resume, whole files, refusals, one writer per digest, the
// step limit, a removal racing an upload, and the bound and expiry of partials.
#include "text_fixture.h"

#include "core/clock.h"
#include "core/eventually.h"
#include "core/file_util.h"
#include "core/file_write_claim.h"
#include "db/table/server_text_table.h"
#include "net/socket_session.h"
#include "server/stored_file.h"
#include "server/user_component.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace tav {
namespace {

using test::file_bytes;
using test::file_header;
using test::text_request;

class server_text_upload : public test::text_fixture
{
protected:
    // Posts a text with one attachment and sends its header: the header's answer. With the
    // header at once, both frames go before the text's answer is read, so that the header is
    // there however long the client takes (under a short step limit).
    std::shared_ptr<server_add_text_file_response> start(test::text_client& client,
                                                         const std::shared_ptr<server_add_text_file_request>& header,
                                                         bool header_at_once = false)
    {
        client.send(text_request(1)->serialize());
        if (header_at_once)
            client.send(header->serialize());
        const auto first = client.read_as<server_add_text_response>();
        EXPECT_TRUE(first && first->status == data_status::none && first->text_id == 0);
        if (!header_at_once)
            client.send(header->serialize());
        return client.read_as<server_add_text_file_response>();
    }

    // Sends the bytes, then reads the second answer and the text's final one.
    std::uint64_t finish(test::text_client& client, std::string_view bytes)
    {
        client.send(bytes);
        const auto second = client.read_as<server_add_text_file_response>();
        EXPECT_TRUE(second && second->status == data_status::none && second->remaining == 0);
        const auto final = client.read_as<server_add_text_response>();
        EXPECT_TRUE(final && final->status == data_status::none);
        return final ? final->text_id : 0;
    }

    // The partial a user keeps of the content; by default the client's user, the first row
    // of the table.
    std::string partial_of(std::string_view content, std::uint64_t user_id = 1) const
    {
        return owner->get<paths_component>()->tmp_folder + "/" + base58_encode(test::sha512(content)) + "." +
               std::to_string(user_id) + ".part";
    }

    // A's upload of the content on a connection of its own, dropped after `sent` bytes; returns
    // once the server has let the partial go.
    void drop(std::string_view content, std::size_t sent)
    {
        test::text_client client;
        client.keys = a.keys;
        connect(client);
        ASSERT_EQ(start(client, file_header(content))->remaining, content.size() - tav::file_size(path(partial_of(content))));
        client.send(content.substr(0, sent));
        client.socket->close();
        const std::string partial = partial_of(content);
        ASSERT_TRUE(test::eventually([&] { return !is_file_claimed(partial) && tav::file_size(path(partial)) == sent; }));
    }

    // A resumes the content on a connection of its own: the bytes it is asked for, the rest
    // sent and the text posted.
    std::uint64_t resume(std::string_view content)
    {
        test::text_client client;
        client.keys = a.keys;
        connect(client);
        const auto asked = start(client, file_header(content));
        EXPECT_TRUE(asked && asked->status == data_status::none);
        if (!asked)
            return 0;
        EXPECT_NE(finish(client, content.substr(content.size() - asked->remaining)), 0u);
        return asked->remaining;
    }

    bool kept(std::string_view content, std::uint64_t user_id = 1) const
    {
        return file_exists(path(partial_of(content, user_id)));
    }

    // A's uploads of the contents, each on a connection of its own and all begun before any
    // byte is sent (the first announcing `first_announced` when it is not 0): each one granted
    // gets all but its last byte, then every connection breaks off. Returns once every
    // upload has ended, with the answers to the headers.
    std::vector<std::shared_ptr<server_add_text_file_response>>
    break_off_at_once(const std::vector<std::string>& contents, std::uint64_t first_announced = 0)
    {
        // A granted upload waits for its bytes while the other connections are made and the
        // uploads before it are fed, one at a time: on a loaded machine that outlasts the
        // server's step limit, which would end it before its first byte. The breaks here are
        // the clients' own, so the limit is lifted meanwhile.
        const auto step_time_limit = store->step_time_limit.load();
        store->step_time_limit = std::chrono::minutes(10);
        struct restore
        {
            content_store& store;
            std::chrono::nanoseconds limit;
            ~restore() { store.step_time_limit = limit; }
        } restored{*store, step_time_limit};
        std::vector<std::shared_ptr<server_add_text_file_response>> answers;
        std::vector<std::unique_ptr<test::text_client>> clients;
        for (const auto& content : contents) {
            clients.push_back(std::make_unique<test::text_client>());
            clients.back()->keys = a.keys;
            connect(*clients.back());
            const std::uint64_t announced = answers.empty() && first_announced != 0 ? first_announced : 0;
            answers.push_back(start(*clients.back(), file_header(content, announced)));
            EXPECT_TRUE(answers.back());
        }
        for (std::size_t i = 0; i < contents.size(); ++i) {
            if (!answers[i])
                continue;
            // A refused upload leaves its connection reading requests.
            if (answers[i]->status != data_status::none) {
                EXPECT_TRUE(clients[i]->reads_requests());
                continue;
            }
            const std::size_t size = contents[i].size();
            const std::size_t from = size - std::min<std::uint64_t>(answers[i]->remaining, size);
            clients[i]->send(std::string_view(contents[i]).substr(from, size - 1 - from));
            EXPECT_TRUE(test::eventually([&] { return tav::file_size(path(partial_of(contents[i]))) == size - 1; }));
        }
        for (auto& client : clients)
            client->socket->close();
        // Every upload has ended once none claims its partial.
        for (const auto& content : contents)
            EXPECT_TRUE(test::eventually([&] { return !is_file_claimed(path(partial_of(content))); }));
        return answers;
    }

    // The user's partials in "tmp", and the bytes they hold.
    std::pair<std::size_t, std::uint64_t> partials_at_rest(std::uint64_t user_id = 1) const
    {
        const std::string suffix = "." + std::to_string(user_id) + ".part";
        std::pair<std::size_t, std::uint64_t> found;
        for (const auto& entry : boost::filesystem::directory_iterator(owner->get<paths_component>()->tmp_folder))
            if (entry.path().filename().string().ends_with(suffix)) {
                ++found.first;
                found.second += tav::file_size(entry.path());
            }
        return found;
    }
};

// One header each: what it is answered, and that the connection then reads requests again.
TEST_F(server_text_upload, headers_answered_as_the_store_finds_them)
{
    const std::string content = file_bytes(100);
    const struct
    {
        const char* name;
        std::function<void(server_text_upload&, server_add_text_file_request&)> setup;
        std::uint8_t status;
        std::uint64_t remaining;
    } rows[] = {
        {"a 63-byte hash", [](auto&, auto& h) { h.hash.pop_back(); }, 4, 0},
        {"a preview that does not match its digest",
         [](auto&, auto& h) {
             h.image = "preview";
             h.image_hash = test::sha512("other");
         },
         4, 0},
        // Answered as an unknown file: the length of what is stored tells nothing.
        {"a stored file of another length",
         [&](auto& f, auto&) { write_file(path(f.obj_path(content)), content.substr(1)); }, 0, 100},
        {"limit 1,000: 1,029 bytes", [](auto& f, auto& h) { f.set_role_limits(0, 0, 1000), h.upload_size = 1029; }, 7,
         0},
        {"limit 1,000: 1,028 bytes", [](auto& f, auto& h) { f.set_role_limits(0, 0, 1000), h.upload_size = 1028; }, 0,
         1028},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::text_client client;
        connect(client);
        set_role_limits(0, 0, 0);
        remove_file(path(obj_path(content)));
        auto header = file_header(content);
        row.setup(*this, *header);
        const auto answer = start(client, header);
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        EXPECT_EQ(answer->remaining, row.remaining);
        if (row.status != 0) {
            EXPECT_TRUE(client.reads_requests());
        }
    }
}

// A stored file is no proof of holding it: its bytes are asked for until the caller owns a
// row naming it, and then no more.
TEST_F(server_text_upload, a_stored_file_is_taken_whole_only_from_who_holds_it)
{
    const std::string content = file_bytes(300);
    write_file(path(obj_path(content)), content);
    const auto asked = start(a, file_header(content));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->status, data_status::none);
    EXPECT_EQ(asked->remaining, 300u);
    EXPECT_NE(finish(a, content), 0u);
    EXPECT_EQ(read_file(path(obj_path(content))), content);
    EXPECT_EQ(tmp_files(), 0u) << "the verified partial of a stored file is dropped";

    const auto answer = start(a, file_header(content));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, data_status::none);
    EXPECT_EQ(answer->remaining, 0u);
    const auto final = a.read_as<server_add_text_response>();
    ASSERT_TRUE(final);
    EXPECT_NE(final->text_id, 0u);
    EXPECT_TRUE(a.reads_requests());
}

// 1,000 of 5,000 bytes, the connection lost; the same user resumes at 1,000, another user
// starts at 0, and the digest covers the whole file.
TEST_F(server_text_upload, a_partial_resumes_for_its_own_user_only)
{
    const std::string content = file_bytes(5000);
    ASSERT_EQ(start(a, file_header(content))->remaining, 5000u);
    a.send(std::string_view(content).substr(0, 1000));
    a.socket->close();

    test::text_client again;
    again.keys = a.keys;
    connect(again);
    const auto resumed = start(again, file_header(content));
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->remaining, 4000u);

    // Another user's upload of the same content waits for nobody and sends it all.
    test::text_client other;
    connect(other);
    const auto whole = start(other, file_header(content));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->remaining, 5000u);

    EXPECT_NE(finish(again, std::string_view(content).substr(1000)), 0u);
    EXPECT_EQ(read_file(path(obj_path(content))), content);
    EXPECT_NE(finish(other, content), 0u);
    EXPECT_EQ(read_file(path(obj_path(content))), content);
}

TEST_F(server_text_upload, another_users_partial_is_not_resumed)
{
    const std::string content = file_bytes(5000, 'k');
    ASSERT_EQ(start(a, file_header(content))->remaining, 5000u);
    a.send(std::string_view(content).substr(0, 1000));
    a.socket->close();
    test::text_client other;
    connect(other);
    const auto answer = start(other, file_header(content));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->remaining, 5000u);
}

TEST_F(server_text_upload, a_digest_mismatch_keeps_nothing_and_starts_again_at_zero)
{
    const std::string content = file_bytes(5000);
    ASSERT_EQ(start(a, file_header(content))->remaining, 5000u);
    a.send(file_bytes(5000, 'x'));
    const auto refused = a.read_as<server_add_text_file_response>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, data_status::invalid_hash);
    EXPECT_FALSE(file_exists(path(obj_path(content))));
    EXPECT_EQ(tmp_files(), 0u);
    EXPECT_TRUE(a.reads_requests());
    EXPECT_EQ(start(a, file_header(content))->remaining, 5000u);
}

TEST_F(server_text_upload, bytes_past_the_upload_size_are_refused)
{
    const std::string content = file_bytes(100);
    ASSERT_EQ(start(a, file_header(content))->remaining, 100u);
    a.send(content + "!");
    const auto refused = a.read_as<server_add_text_file_response>();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, data_status::invalid_file);
    EXPECT_TRUE(a.reads_requests());
}

// The line names the user, whose name cannot break it.
TEST_F(server_text_upload, an_invalid_header_is_logged_and_closes)
{
    machine->get_session(a.socket->session_id)->session_entity->get<user_component>()->set_name("evil\nname");
    auto header = file_header(file_bytes(10));
    header->name.clear();
    ASSERT_EQ(a.ask<server_add_text_response>(*text_request(1))->status, data_status::none);
    a.send(header->serialize());
    EXPECT_TRUE(a.closed_by_server());
    const std::string errors = log_text("error");
    EXPECT_NE(errors.find("Invalid header (evil\\x0aname, [::ffff:127.0.0.1]:"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("evil\nname"), std::string::npos);
}

TEST_F(server_text_upload, a_stalled_upload_is_closed_at_the_step_limit_and_frees_its_digest)
{
    const auto usual = store->step_time_limit.load();
    store->step_time_limit = std::chrono::milliseconds(200);
    const std::string content = file_bytes(5000, 's');
    const auto stalled = start(a, file_header(content), true);
    ASSERT_TRUE(stalled);
    ASSERT_EQ(stalled->remaining, 5000u);
    EXPECT_TRUE(a.closed_by_server());

    // The upload that follows must go through, at the usual limit: a loaded machine may keep
    // its client from sending within the short one.
    store->step_time_limit = usual;
    test::text_client other;
    connect(other);
    const auto answer = start(other, file_header(content));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->remaining, 5000u);
    EXPECT_NE(finish(other, content), 0u);
}

// A second session of the same user waits for the first one's writer slot no longer than the
// step limit, is refused with 2 and reads requests again; once the slot is free it uploads.
TEST_F(server_text_upload, a_stalled_writer_keeps_a_second_upload_waiting_no_longer_than_the_step_limit)
{
    const auto usual = store->step_time_limit.load();
    store->step_time_limit = std::chrono::milliseconds(300);
    const std::string content = file_bytes(5000, 'w');
    const std::string digest = test::sha512(content);
    const std::uint64_t user_id = 1;
    // The first writer, stalled for as long as the test holds its slot.
    std::promise<std::shared_ptr<content_store::writer>> taken;
    ASSERT_EQ(store->acquire_writer(digest, user_id, [&taken](auto slot) { taken.set_value(slot); }), 0u);
    auto slot = taken.get_future().get();

    const auto started = std::chrono::steady_clock::now();
    const auto refused = start(a, file_header(content), true);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, data_status::exception);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(store->waiting(digest, user_id), 0u) << "the refused upload left the line";
    EXPECT_TRUE(a.reads_requests());

    // The upload that follows must go through, at the usual limit: a loaded machine may keep
    // its client from sending within the short one.
    store->step_time_limit = usual;
    slot.reset();
    const auto asked = start(a, file_header(content));
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->remaining, 5000u);
    EXPECT_NE(finish(a, content), 0u);
}

// What a user keeps of broken uploads: within a count and a byte total (the least recently
// touched going first), and until the sweep finds it untouched for the expiry; a resume
// within the expiry goes on where it broke.
TEST_F(server_text_upload, partials_are_bounded_per_user_and_expire)
{
    const std::int64_t expiry = store->partial_expiry.load().count();
    const std::int64_t minute = 60'000'000'000;
    const std::size_t count = store->max_partials_per_user;
    const std::uint64_t bytes = store->max_partial_bytes_per_user;
    char seed = 'a';
    const auto content = [&] { return file_bytes(5000, seed++); };
    const struct
    {
        const char* name;
        std::function<void()> run;
    } rows[] = {
        {"over the count: the least recently touched goes",
         [&] {
             store->max_partials_per_user = 2;
             const std::string first = content(), second = content(), third = content();
             drop(first, 1000);
             drop(second, 1000);
             drop(third, 1000);
             EXPECT_FALSE(kept(first));
             EXPECT_TRUE(kept(second));
             EXPECT_TRUE(kept(third));
             EXPECT_EQ(resume(second), 4000u);
         }},
        {"over the bytes: an upload counts at its announced size",
         [&] {
             store->max_partial_bytes_per_user = 10'000;
             const std::string first = content(), second = content(), third = content();
             drop(first, 4000);
             drop(second, 4000);
             // 4,000 + 4,000 + 5,000 would pass 10,000: the first goes as the third begins.
             test::text_client client;
             client.keys = a.keys;
             connect(client);
             ASSERT_EQ(start(client, file_header(third))->remaining, 5000u);
             EXPECT_FALSE(kept(first));
             EXPECT_TRUE(kept(second));
             EXPECT_NE(finish(client, third), 0u);
             EXPECT_EQ(resume(second), 1000u);
         }},
        {"a running upload is neither counted out nor expired",
         [&] {
             store->max_partials_per_user = 1;
             const std::string running = content(), other = content(), idle = content();
             drop(idle, 1000);
             test::text_client client;
             client.keys = a.keys;
             connect(client);
             ASSERT_EQ(start(client, file_header(running))->remaining, 5000u);
             EXPECT_FALSE(kept(idle)) << "counted out by the running one";
             client.send(std::string_view(running).substr(0, 2000));
             ASSERT_TRUE(test::eventually([&] { return tav::file_size(path(partial_of(running))) == 2000; }));
             // The running one fills the bound: another upload is refused, not given its place.
             test::text_client second;
             second.keys = a.keys;
             connect(second);
             const auto refused = start(second, file_header(other));
             ASSERT_TRUE(refused);
             EXPECT_EQ(refused->status, data_status::invalid_limit);
             EXPECT_TRUE(second.reads_requests());
             EXPECT_TRUE(kept(running));
             EXPECT_EQ(store->expire_partials(system_nanoseconds() + expiry + minute), 0u);
             EXPECT_TRUE(kept(running));
             EXPECT_NE(finish(client, std::string_view(running).substr(2000)), 0u);
         }},
        {"expired by the sweep: the upload starts again",
         [&] {
             const std::string broken = content();
             drop(broken, 3000);
             EXPECT_EQ(store->expire_partials(system_nanoseconds() + expiry + minute), 1u);
             EXPECT_FALSE(kept(broken));
             EXPECT_EQ(resume(broken), 5000u);
         }},
        {"resumed in time: the sweep leaves it",
         [&] {
             const std::string broken = content();
             const std::int64_t before = system_nanoseconds();
             drop(broken, 3000);
             EXPECT_EQ(store->expire_partials(before + expiry - minute), 0u);
             EXPECT_TRUE(kept(broken));
             EXPECT_EQ(resume(broken), 2000u);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.run();
        // Each row from an empty "tmp" and the usual bound.
        std::ostringstream purged;
        store->purge(purged);
        store->max_partials_per_user = count;
        store->max_partial_bytes_per_user = bytes;
        EXPECT_EQ(tmp_files(), 0u);
    }
}

// One user's uploads at once, each on a connection of its own, all but their last byte sent
// and then broken off: an upload that the user's other running ones leave no room for is
// refused with 7 (the connection goes on), and once they have all ended, what the user keeps
// is within the bound, in count and in bytes, and resumes.
TEST_F(server_text_upload, parallel_uploads_of_one_user_keep_within_the_bound_once_they_end)
{
    const std::size_t count = store->max_partials_per_user;
    const std::uint64_t bytes = store->max_partial_bytes_per_user;
    const std::size_t size = 5000;
    char seed = 'A';
    const struct
    {
        const char* name;
        std::size_t max_count;
        std::uint64_t max_bytes;
        // Connections at once, uploads of them asked for bytes (the rest refused), partials kept.
        std::size_t uploads;
        std::size_t granted;
        std::size_t kept;
        // What the first upload announces (0: its length); the rest announce their length.
        std::uint64_t first_announced = 0;
    } rows[] = {
        {"past the count: 12 at once against 8", count, bytes, 12, 8, 8},
        {"past the bytes: 5 of 5,000 bytes against 12,000", count, 12'000, 5, 2, 2},
        {"past both: 6 against 3 and 100,000", 3, 100'000, 6, 3, 3},
        {"a lone upload past the bytes runs, and nothing of it stays", count, 3000, 1, 1, 0},
        // Announced sizes are the client's: their sum never wraps to something small.
        {"past the bytes by a size that would wrap the sum", count, bytes, 2, 1, 1,
         std::numeric_limits<std::uint64_t>::max() - 1000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        store->max_partials_per_user = row.max_count;
        store->max_partial_bytes_per_user = row.max_bytes;
        std::vector<std::string> contents;
        for (std::size_t i = 0; i < row.uploads; ++i)
            contents.push_back(file_bytes(size, seed++));
        const auto answers = break_off_at_once(contents, row.first_announced);
        for (std::size_t i = 0; i < row.uploads; ++i) {
            ASSERT_TRUE(answers[i]);
            const std::uint64_t announced = i == 0 && row.first_announced != 0 ? row.first_announced : size;
            if (i < row.granted) {
                EXPECT_EQ(answers[i]->status, data_status::none);
                EXPECT_EQ(answers[i]->remaining, announced);
            } else {
                EXPECT_EQ(answers[i]->status, data_status::invalid_limit);
            }
        }
        EXPECT_TRUE(test::eventually([&] { return partials_at_rest().first == row.kept; })) << partials_at_rest().first;
        EXPECT_LE(partials_at_rest().first, row.max_count);
        EXPECT_LE(partials_at_rest().second, row.max_bytes);
        EXPECT_EQ(tmp_files(), row.kept);
        if (row.kept > 0)
            EXPECT_EQ(resume(contents.front()), 1u);

        std::ostringstream purged;
        store->purge(purged);
        store->max_partials_per_user = count;
        store->max_partial_bytes_per_user = bytes;
    }
}

// A server stopped and started again on the same folder and database, as after a restart; a
// user that has partials of an earlier run, and another user beside it.
class restarted_upload : public server_text_upload
{
protected:
    static constexpr std::uint64_t other_user = 2;

    void SetUp() override
    {
        server_text_upload::SetUp();
        // The second row of the table.
        test::text_client other;
        connect(other);
    }

    void restart()
    {
        stop_server();
        // The machines go before the owner that holds their event loop, as at the end of a test.
        store.reset();
        udp.reset();
        machine.reset();
        config.reset();
        global_entity.reset();
        owner.reset();
        stopped = false;
        start_server();
        store = owner->get<content_store>();
        connect(a);
    }

    // A partial of the content as an earlier run left it: `held` of its bytes (or a file of
    // that length with none of them, when `sparse`), last written `age` ago.
    void leave(std::string_view content, std::uint64_t held, std::chrono::seconds age, std::uint64_t user_id = 1,
               bool sparse = false) const
    {
        const std::string file = partial_of(content, user_id);
        if (sparse)
            create_file(file, held);
        else
            write_file(path(file), content.substr(0, held));
        std::filesystem::last_write_time(file,
                                         std::chrono::file_clock::from_sys(std::chrono::system_clock::now() - age));
    }

    // Contents of 5,000 bytes, each its own.
    std::vector<std::string> contents(std::size_t n)
    {
        std::vector<std::string> made;
        for (std::size_t i = 0; i < n; ++i)
            made.push_back(file_bytes(5000, seed_++));
        return made;
    }

    // Partials of the contents, 1,000 bytes each, left the longer ago the earlier they come
    // (a minute apart, the last `newest` ago).
    void leave_all(const std::vector<std::string>& left, std::uint64_t user_id = 1,
                   std::chrono::minutes newest = std::chrono::minutes(5)) const
    {
        for (std::size_t i = 0; i < left.size(); ++i)
            leave(left[i], 1000, newest + std::chrono::minutes(left.size() - 1 - i), user_id);
    }

    // How many of the contents the user keeps a partial of.
    std::size_t kept_of(const std::vector<std::string>& of, std::uint64_t user_id = 1) const
    {
        return static_cast<std::size_t>(
            std::count_if(of.begin(), of.end(), [&](const std::string& c) { return kept(c, user_id); }));
    }

private:
    char seed_ = 'a';
};

// Partials an earlier run left count against their user's bound from the start: the start
// trims each user to it (the least recently written going first), and new uploads of the
// user, from one connection or from several at once, leave at most the bound at rest, in
// count and in bytes. A kept partial still resumes where it broke; the other user's partials
// are left as they are.
TEST_F(restarted_upload, partials_of_an_earlier_run_count_against_the_bound_from_the_start)
{
    const std::size_t count = store->max_partials_per_user;
    const std::uint64_t bytes = store->max_partial_bytes_per_user;
    const std::uint64_t mib = 1024 * 1024;
    const struct
    {
        const char* name;
        std::function<void()> run;
    } rows[] = {
        {"7 left, then 8 new at once on 8 connections: the 7 go",
         [&] {
             const auto left = contents(7), others = contents(3), fresh = contents(8);
             leave_all(left);
             leave_all(others, other_user);
             restart();
             for (const auto& answer : break_off_at_once(fresh))
                 EXPECT_TRUE(answer && answer->status == data_status::none && answer->remaining == 5000);
             EXPECT_EQ(partials_at_rest().first, count);
             EXPECT_EQ(kept_of(fresh), 8u);
             EXPECT_EQ(kept_of(left), 0u);
             EXPECT_EQ(kept_of(others, other_user), 3u);
             EXPECT_EQ(partials_at_rest(other_user), std::make_pair(std::size_t{3}, std::uint64_t{3000}));
         }},
        {"7 left, then 2 new at once: the least recently written goes, the newest resumes",
         [&] {
             const auto left = contents(7), fresh = contents(2);
             leave_all(left);
             restart();
             break_off_at_once(fresh);
             EXPECT_EQ(partials_at_rest().first, count);
             EXPECT_FALSE(kept(left.front()));
             EXPECT_EQ(kept_of(left), 6u);
             EXPECT_EQ(kept_of(fresh), 2u);
             EXPECT_EQ(resume(left.back()), 4000u);
             EXPECT_EQ(resume(left.front()), 5000u);
         }},
        {"7 left, then 4 new one after another: the 3 least recently written go",
         [&] {
             const auto left = contents(7), fresh = contents(4);
             leave_all(left);
             restart();
             for (const auto& content : fresh)
                 drop(content, 1000);
             EXPECT_EQ(partials_at_rest().first, count);
             for (std::size_t i = 0; i < left.size(); ++i)
                 EXPECT_EQ(kept(left[i]), i >= 3) << i;
             EXPECT_EQ(kept_of(fresh), 4u);
         }},
        // Written in an order of their own, not their names' or the listing's: the 8 written
        // last stay. A user id no row holds is held to the same bound.
        {"12 left and no upload: the start keeps the 8 written last",
         [&] {
             const auto left = contents(12), others = contents(3), unknown = contents(10);
             const int ages[] = {7, 2, 11, 5, 9, 1, 12, 4, 8, 3, 10, 6};
             for (std::size_t i = 0; i < left.size(); ++i)
                 leave(left[i], 1000, std::chrono::minutes(ages[i]));
             leave_all(others, other_user);
             leave_all(unknown, 999);
             restart();
             EXPECT_EQ(partials_at_rest().first, count);
             for (std::size_t i = 0; i < left.size(); ++i)
                 EXPECT_EQ(kept(left[i]), ages[i] <= 8) << ages[i];
             EXPECT_EQ(kept_of(others, other_user), 3u);
             EXPECT_EQ(partials_at_rest(999).first, count);
             EXPECT_EQ(kept_of(std::vector<std::string>(unknown.begin(), unknown.begin() + 2), 999), 0u);
             EXPECT_EQ(resume(left[5]), 4000u);
         }},
        {"three of 200 MiB left: the least recently written goes, an upload at once fits beside",
         [&] {
             const auto left = contents(3), others = contents(1), fresh = contents(1);
             for (std::size_t i = 0; i < left.size(); ++i)
                 leave(left[i], 200 * mib, std::chrono::minutes(30 - 10 * static_cast<int>(i)), 1, true);
             leave(others.front(), 500 * mib, std::chrono::minutes(40), other_user, true);
             restart();
             EXPECT_EQ(partials_at_rest(), std::make_pair(std::size_t{2}, 400 * mib));
             EXPECT_FALSE(kept(left.front()));
             break_off_at_once(fresh);
             EXPECT_EQ(partials_at_rest(), std::make_pair(std::size_t{3}, 400 * mib + 4999));
             EXPECT_LE(partials_at_rest().second, bytes);
             EXPECT_EQ(partials_at_rest(other_user), std::make_pair(std::size_t{1}, 500 * mib));
         }},
        {"left by a first run that stopped, then 2 new at once: its first goes, its last still resumes",
         [&] {
             const auto left = contents(7), fresh = contents(2);
             for (const auto& content : left)
                 drop(content, 2000);
             restart();
             break_off_at_once(fresh);
             EXPECT_EQ(partials_at_rest().first, count);
             EXPECT_FALSE(kept(left.front()));
             EXPECT_EQ(resume(left.back()), 3000u);
         }},
        // As after a clock set back: a time ahead of the clock counts as written at the start,
        // so those partials neither outrank what the user writes next nor outlast the hour.
        {"8 left written ahead of the clock, then 2 new one after another: 2 of the 8 go, the rest in the hour",
         [&] {
             const auto left = contents(8), fresh = contents(2);
             for (std::size_t i = 0; i + 1 < left.size(); ++i)
                 leave(left[i], 1000, -std::chrono::hours(24) - std::chrono::minutes(i));
             leave(left.back(), 1000, std::chrono::minutes(0));
             // In seconds: the year 2300 is past what the clocks' nanoseconds hold.
             boost::filesystem::last_write_time(
                 path(partial_of(left.back())),
                 std::chrono::sys_seconds(std::chrono::sys_days(std::chrono::year(2300) / std::chrono::January / 1))
                     .time_since_epoch()
                     .count());
             restart();
             drop(fresh[0], 1000);
             drop(fresh[1], 1000);
             EXPECT_EQ(kept_of(fresh), 2u);
             EXPECT_EQ(kept_of(left), 6u);
             EXPECT_EQ(store->expire_partials(system_nanoseconds() + 61 * 60'000'000'000), 8u);
         }},
        // Only what the store itself writes is taken in: a folder or a link under a partial's
        // name, or a user id spelled otherwise, neither counts nor goes, and nothing outside
        // "tmp" or inside a folder is touched, at a start or when the user's hour is up.
        {"8 left beside a folder, a link out of tmp and a user id with a leading zero: the 8 stay",
         [&] {
             const auto left = contents(8), odd = contents(4);
             leave_all(left);
             const std::string tmp = owner->get<paths_component>()->tmp_folder + "/";
             const std::string outside = owner->get<paths_component>()->root + "/outside";
             create_file(outside, 600 * mib);
             const std::vector<std::string> folders = {partial_of(odd[0]),
                                                       tmp + base58_encode(test::sha512(odd[0])) + ".whole.3"};
             for (const auto& folder : folders) {
                 boost::filesystem::create_directory(folder);
                 write_file(path(folder) / "inside", "inside");
             }
             boost::filesystem::create_symlink(outside, partial_of(odd[1]));
             const std::string zero = tmp + base58_encode(test::sha512(odd[2])) + ".01.part";
             write_file(path(zero), odd[2].substr(0, 1000));
             boost::filesystem::create_symlink(partial_of(left.front()), partial_of(odd[3]));
             restart();
             EXPECT_EQ(kept_of(left), 8u);
             EXPECT_EQ(store->expire_partials(system_nanoseconds() + 2 * 3'600'000'000'000), 8u);
             restart();
             for (const auto& folder : folders)
                 EXPECT_EQ(read_file(path(folder) / "inside"), "inside");
             EXPECT_TRUE(boost::filesystem::is_symlink(path(partial_of(odd[1]))));
             EXPECT_EQ(tav::file_size(path(outside)), 600 * mib);
             EXPECT_TRUE(file_exists(path(zero)));
             EXPECT_EQ(log_text("error").find("Directory not empty"), std::string::npos);
             for (const auto& folder : folders)
                 boost::filesystem::remove_all(folder);
             remove_file(path(outside));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.run();
        EXPECT_LE(partials_at_rest().first, count);
        EXPECT_LE(partials_at_rest().second, bytes);
        // Each row from an empty "tmp".
        std::ostringstream purged;
        store->purge(purged);
        EXPECT_EQ(tmp_files(), 0u);
    }
}

// What else a start finds in "tmp": partials of an earlier run expire an hour after they were
// last written, those past it at once; what a crash left of whole bytes goes, while whole
// bytes being written stay; files that are neither stay.
TEST_F(restarted_upload, a_start_expires_what_an_earlier_run_left_and_removes_leftovers_of_whole_bytes)
{
    const std::int64_t minute = 60'000'000'000;
    const auto left = contents(4);
    const std::string tmp = owner->get<paths_component>()->tmp_folder + "/";
    leave(left[0], 700, std::chrono::hours(2));
    leave(left[1], 700, std::chrono::minutes(50));
    leave(left[2], 700, std::chrono::minutes(50), other_user);
    const std::string crashed = tmp + base58_encode(test::sha512(left[3])) + ".whole.3";
    write_file(path(crashed), "whole bytes a crash left");
    const std::string writing = tmp + base58_encode(test::sha512(left[3])) + ".whole.1";
    write_file(path(writing), "whole bytes being written");
    const file_write_claim claim{path(writing)};
    const std::vector<std::string> neither = {tmp + "notes.whole.txt", tmp + "notes.part",
                                              tmp + base58_encode(test::sha512(left[3])) + ".x.part",
                                              tmp + "short.1.part",
                                              tmp + base58_encode(test::sha512(left[3])) + ".whole.03"};
    for (const auto& file : neither)
        write_file(path(file), "neither");
    restart();
    EXPECT_FALSE(kept(left[0]));
    EXPECT_TRUE(kept(left[1]));
    EXPECT_TRUE(kept(left[2], other_user));
    EXPECT_FALSE(file_exists(path(crashed)));
    EXPECT_TRUE(file_exists(path(writing)));
    for (const auto& file : neither)
        EXPECT_TRUE(file_exists(path(file))) << file;

    // Their hour runs from when they were last written, not from the start.
    const std::int64_t now = system_nanoseconds();
    EXPECT_EQ(store->expire_partials(now + 9 * minute), 0u);
    EXPECT_TRUE(kept(left[1]));
    EXPECT_TRUE(kept(left[2], other_user));
    EXPECT_EQ(store->expire_partials(now + 11 * minute), 2u);
    EXPECT_FALSE(kept(left[1]));
    EXPECT_FALSE(kept(left[2], other_user));
}

// A partial dated outside what the library's file clock holds (about 1882 to 2466) or the
// nanoseconds hold (about 1678 to 2262), as a file system that keeps any time (tmpfs, the
// "tmp" folder moved there) or files brought from elsewhere leave it: one dated before counts
// as long past and goes at the start; one dated after counts as written at the start, stays
// and goes when its hour is up. Neither counts as written now, nor outlasts the hour.
TEST_F(restarted_upload, partials_dated_past_either_end_of_the_clock)
{
    const boost::filesystem::path shm = "/dev/shm";
    if (!boost::filesystem::is_directory(shm))
        GTEST_SKIP() << "no file system here keeps a time before 1901";
    // "tmp" a link to a folder there, until the test ends.
    const struct moved_tmp
    {
        std::string tmp;
        boost::filesystem::path moved = "/dev/shm" / boost::filesystem::unique_path("tav-%%%%-%%%%-%%%%");
        moved_tmp(std::string folder) : tmp(std::move(folder))
        {
            boost::filesystem::create_directory(moved);
            boost::filesystem::remove_all(tmp);
            boost::filesystem::create_symlink(moved, tmp);
        }
        ~moved_tmp()
        {
            boost::system::error_code ec;
            boost::filesystem::remove(tmp, ec);
            boost::filesystem::create_directory(tmp, ec);
            boost::filesystem::remove_all(moved, ec);
        }
    } moved{owner->get<paths_component>()->tmp_folder};

    const std::int64_t minute = 60'000'000'000;
    const struct
    {
        const char* name;
        int year;
        bool stays;
    } rows[] = {
        {"1600, before the nanoseconds", 1600, false},
        {"1800, before the file clock", 1800, false},
        {"1881, just before the file clock", 1881, false},
        {"2300, past the nanoseconds", 2300, true},
        {"2500, past the file clock", 2500, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto left = contents(1);
        leave(left.front(), 1000, std::chrono::minutes(0));
        const std::int64_t seconds =
            std::chrono::sys_seconds(std::chrono::sys_days(std::chrono::year(row.year) / std::chrono::January / 1))
                .time_since_epoch()
                .count();
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, partial_of(left.front()).c_str(), times, 0), 0);
        struct stat status;
        ASSERT_EQ(::stat(partial_of(left.front()).c_str(), &status), 0);
        if (status.st_mtim.tv_sec != seconds)
            GTEST_SKIP() << shm << " does not keep the year " << row.year;
        restart();
        EXPECT_EQ(kept(left.front()), row.stays);
        if (row.stays) {
            const std::int64_t now = system_nanoseconds();
            EXPECT_EQ(store->expire_partials(now + 59 * minute), 0u);
            EXPECT_TRUE(kept(left.front()));
            EXPECT_EQ(store->expire_partials(now + 61 * minute), 1u);
            EXPECT_FALSE(kept(left.front()));
        }
        std::ostringstream purged;
        store->purge(purged);
    }
}

class swept_upload : public server_text_upload
{
public:
    swept_upload() { sweep_period = std::chrono::milliseconds(100); }
};

// The server's own sweep removes a partial left untouched past the expiry.
TEST_F(swept_upload, the_sweep_removes_a_partial_left_untouched)
{
    const std::string content = file_bytes(5000, 'e');
    drop(content, 1000);
    store->partial_expiry = std::chrono::milliseconds(1);
    EXPECT_TRUE(test::eventually([&] { return !kept(content); }));
}

// The upload's claim holds the stored file until its row is committed; a removal in
// between leaves it, and one after the commit sees the row.
TEST_F(server_text_upload, a_removal_racing_an_upload_never_leaves_a_row_without_its_file)
{
    const std::string content = file_bytes(64, 'r');
    const std::string digest = test::sha512(content);
    file_write_claim claim;
    ASSERT_EQ(store->store_whole(content, digest, claim), data_status::none);
    EXPECT_EQ(store->remove_now({digest}), 0u) << "claimed";
    EXPECT_TRUE(file_exists(path(obj_path(content))));

    // The client's user, the first row of the table.
    const std::uint64_t owner_id = 1;
    {
        sql_connection_proxy lease;
        const auto text = server_text_insert(lease.get(), {.created = 1, .nonce = 1, .owner_id = owner_id}, {});
        ASSERT_NE(server_text_file_insert(lease.get(), {.created = 1, .owner_id = owner_id, .text_id = text,
                                                        .size = 64, .hash = digest, .name = "r"}),
                  0u);
    }
    claim.release();
    EXPECT_EQ(store->remove_now({digest}), 0u) << "a committed row names it";
    EXPECT_TRUE(file_exists(path(obj_path(content))));
}

} // namespace
} // namespace tav
