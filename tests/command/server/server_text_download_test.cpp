// Attachment streams end to end: remaining and chunk sizes, refusals, a chunk read failing
// mid-stream, and a stream that outlasts the idle limit.
#include "text_fixture.h"

#include "core/file_util.h"
#include "db/table/server_text_table.h"
#include "message/server/server_get_text_file_data_request.h"
#include "message/server/server_get_text_file_data_response.h"
#include "server/server_tcp_machine_component.h"
#include "server/sweep.h"

#include <fstream>
#include <numeric>
#include <vector>

namespace tav {
namespace {

using test::file_bytes;
using test::text_request;

// The most a TCP buffer of the kernel grows to on its own (the last of tcp_rmem's or
// tcp_wmem's three numbers); a generous guess where the file cannot be read.
std::uint64_t tcp_buffer_max(const char* file)
{
    std::ifstream in(file);
    std::uint64_t least = 0, usual = 0, most = 0;
    if (in >> least >> usual >> most)
        return most;
    return 64 * 1024 * 1024;
}

// More than one loopback connection holds while its reader reads nothing: the receiver's
// buffer, the sender's, and a chunk or two the server has in hand. A stream of this size
// cannot end before its client reads.
std::uint64_t more_than_a_connection_holds()
{
    return tcp_buffer_max("/proc/sys/net/ipv4/tcp_rmem") + tcp_buffer_max("/proc/sys/net/ipv4/tcp_wmem") +
           2 * content_store::max_frame_bytes;
}

class server_text_download : public test::text_fixture
{
protected:
    void SetUp() override
    {
        text_fixture::SetUp();
        text_id = a.ask<server_add_text_response>(*text_request(0))->text_id;
        ASSERT_NE(text_id, 0u);
        sql_connection_proxy lease;
        owner_id = select_uint64_by(lease.get(), "server_text", "owner_id", {text_id, "id"});
    }

    // A stored file named by a made-up digest, and the owner's attachment row naming it.
    std::uint64_t attach(const std::string& content, char name = 'd')
    {
        const std::string digest(64, name);
        write_file(path(store->stored_path(digest)), content);
        sql_connection_proxy lease;
        return server_text_file_insert(
            lease.get(), {.created = 1, .owner_id = owner_id, .text_id = text_id, .size = content.size(), .hash = digest,
                          .name = "f"});
    }

    std::shared_ptr<server_get_text_file_data_response> ask(test::text_client& client, std::uint64_t file_id,
                                                             std::uint32_t size, std::uint64_t offset,
                                                             std::uint64_t of_text = 0)
    {
        server_get_text_file_data_request request;
        request.id = 1;
        request.text_id = of_text != 0 ? of_text : text_id;
        request.text_file_id = file_id;
        request.size = size;
        request.offset = offset;
        return client.ask<server_get_text_file_data_response>(request);
    }

    std::uint64_t text_id = 0;
    std::uint64_t owner_id = 0;
};

TEST_F(server_text_download, streams_and_refusals)
{
    const std::string ten = "0123456789";
    const std::uint64_t file = attach(ten);
    const std::uint64_t three_mib = attach(file_bytes(3 * 1024 * 1024), 't');
    const std::uint64_t gone = attach("xyz", 'g');
    remove_file(path(store->stored_path(std::string(64, 'g'))));
    test::text_client b;
    connect(b);
    const struct
    {
        const char* name;
        test::text_client* client;
        std::uint64_t file;
        std::uint32_t size;
        std::uint64_t offset;
        std::uint64_t of_text;
        std::uint8_t status;
        std::vector<std::size_t> chunks;
    } rows[] = {
        {"offset 4, size 4", &a, file, 4, 4, 0, 0, {4, 2}},
        {"the last byte", &a, file, 4, 9, 0, 0, {1}},
        {"offset at the end", &a, file, 4, 10, 0, 13, {}},
        {"a missing file", &a, gone, 4, 0, 0, 13, {}},
        {"a chunk size past one frame", &a, three_mib, 0xffffffff, 0, 0, 0,
         {1'048'548, 1'048'548, 1'048'548, 3'145'728 - 3 * 1'048'548}},
        // The caller's attachment, but not of that text: no stored hash is found for it.
        {"no stored hash", &a, file, 4, 0, text_id + 1000, 8, {}},
        {"another user's attachment", &b, file, 4, 0, 0, 3, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto answer = ask(*row.client, row.file, row.size, row.offset, row.of_text);
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), row.status);
        const std::uint64_t expected = std::accumulate(row.chunks.begin(), row.chunks.end(), std::uint64_t{0});
        EXPECT_EQ(answer->remaining, expected);
        std::string received;
        for (const std::size_t chunk : row.chunks) {
            const std::string bytes = row.client->read_chunk();
            EXPECT_EQ(bytes.size(), chunk);
            received += bytes;
        }
        if (row.file == file && !row.chunks.empty()) {
            EXPECT_EQ(received, ten.substr(row.offset));
        }
        EXPECT_TRUE(row.client->reads_requests()) << "the next request is read after the last chunk";
    }
}

TEST_F(server_text_download, a_chunk_read_failing_mid_stream_closes_the_connection)
{
    const std::string content = file_bytes(32 * 1024 * 1024);
    const std::uint64_t file = attach(content);
    const auto answer = ask(a, file, 1'048'548, 0);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->remaining, content.size());
    // Far more than the connection buffers hold is still to be read from the file.
    tav::resize_file(path(store->stored_path(std::string(64, 'd'))), std::uint64_t{0});
    std::uint64_t received = 0;
    while (true) {
        try {
            const auto bytes = a.socket->read();
            if (bytes.empty())
                break;
            received += bytes.size();
        } catch (const std::exception&) {
            break;
        }
    }
    EXPECT_LT(received, content.size());
    EXPECT_NE(log_text("error").find("Download ended"), std::string::npos);
}

TEST_F(server_text_download, a_stream_outlasting_the_idle_limit_completes)
{
    // Larger than the connection buffers: were the stream to fit, the server could end it
    // before the sweep below runs, and the sweep would then rightly drop an idle session.
    const std::uint64_t file = attach(file_bytes(more_than_a_connection_holds()));
    const auto answer = ask(a, file, 1'048'548, 0);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, data_status::none);
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    EXPECT_EQ(sweep_sessions(owner, now() + 1'000'000'000'000, std::chrono::nanoseconds(1)), 0u);
    std::uint64_t received = 0;
    while (received < answer->remaining)
        received += a.read_chunk().size();
    EXPECT_EQ(received, answer->remaining);
    EXPECT_TRUE(a.reads_requests());
    // The pass that finds the stream over counts it as activity: when it ended is not known.
    EXPECT_EQ(sweep_sessions(owner, now() + 1'000'000'000'000, std::chrono::nanoseconds(1)), 0u);
    EXPECT_EQ(sweep_sessions(owner, now() + 1'000'000'000'000, std::chrono::nanoseconds(1)), 1u)
        << "idle a limit after the stream is over";
}

} // namespace
} // namespace tav
