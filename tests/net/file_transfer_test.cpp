/*
 * Runs file downloads and uploads as tasks that move sealed frames between a loopback connection
 * and a temporary folder. The fixture gives the server's socket a fixed key and keeps a cipher
 * with the same key, so the test can act as the peer. download and upload fill in and open a task,
 * start_task runs it, and its future yields one code when the chain ends.
 */
#include "loopback.h"

#include "core/file_util.h"
#include "core/temp_folder.h"
#include "crypto/aes_gcm.h"
#include "crypto/hash_impl.h"
#include "crypto/random.h"
#include "net/file_download_task.h"
#include "net/file_upload_task.h"

#include <boost/asio/socket_base.hpp>

#include <limits>

namespace tav::test {
namespace {

const std::string session_key(32, '\x42');

// Runs a task's chain; the future gets the code its completion was called with.
template <typename Task>
std::future<error_code> start_task(const std::shared_ptr<Task>& task)
{
    // Shared because a std::promise cannot be copied, while the completion holding it may be, and
    // because it has to outlive this function.
    auto promise = std::make_shared<std::promise<error_code>>();
    auto future = promise->get_future();
    task->run([promise](const error_code& ec) { promise->set_value(ec); });
    return future;
}

class file_transfer : public loopback
{
protected:
    void SetUp() override
    {
        loopback::SetUp();
        // The key belongs to the socket, so a test that reconnects has to set it again.
        socket->set_key(session_key);
    }

    std::shared_ptr<file_download_task> download(const std::string& path, std::uint64_t offset,
                                                 std::uint64_t length, std::uint64_t chunk)
    {
        auto task = std::make_shared<file_download_task>();
        task->path = path;
        task->position = offset;
        // An end position in the file, not a count of bytes to send: offset 7 with length 10 sends
        // 3 bytes.
        task->end = length;
        task->chunk_size = chunk;
        task->socket = socket;
        task->open();
        return task;
    }

    // stored is what the file already holds and size the announced total, so 1700 of 3000 leaves
    // 1300 to receive.
    std::shared_ptr<file_upload_task> upload(const std::string& path, std::uint64_t stored, std::uint64_t size)
    {
        auto task = std::make_shared<file_upload_task>();
        task->position = stored;
        task->size = size;
        task->path = path;
        task->socket = socket;
        task->open();
        return task;
    }

    std::string receive_sealed() { return cipher.decrypt(std::string_view(receive_frame())); }
    void send_sealed(std::string_view bytes) { send(frame(cipher.encrypt(bytes))); }

    // The next frame the server sends after a task has ended must be this one, not a chunk.
    void expect_quiet()
    {
        // Frames leave the socket in order, so a late chunk would be read here in place of the
        // marker.
        auto marker = std::make_shared<std::string>("after the task");
        auto written = start_write(socket, marker);
        EXPECT_FALSE(wait(written).ec);
        EXPECT_EQ(receive_sealed(), *marker);
    }

    aes_gcm cipher{session_key};
    temp_folder folder;
};

TEST_F(file_transfer, a_download_arrives_in_chunks_from_its_offset)
{
    const std::uint64_t large = tcp_async_socket::max_message_size + 1000;
    struct row
    {
        const char* name;
        std::uint64_t length;
        std::uint64_t offset;
        std::uint64_t chunk;
        std::vector<std::size_t> frames;
    };
    // From offset 5 the large file has one full frame and 995 bytes left. Adding its chunk size to
    // position 5 would wrap round to 4, so the row also covers that overflow.
    const std::vector<row> rows = {
        {"chunks of 4", 10, 0, 4, {4, 4, 2}},
        {"from offset 7", 10, 7, 100, {3}},
        {"a chunk larger than a frame is cut to a frame", large, 5,
         std::numeric_limits<std::uint64_t>::max(), {tcp_async_socket::max_message_size, 995}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string content = random_bytes(r.length);
        const std::string path = folder / "stored";
        write_file(path, content);

        auto done = start_task(download(path, r.offset, r.length, r.chunk));
        std::string received;
        // Frames are read before the wait, because a task whose writes fill the socket buffers
        // cannot finish while nobody reads.
        for (const std::size_t expected : r.frames) {
            const std::string chunk = receive_sealed();
            EXPECT_EQ(chunk.size(), expected);
            received += chunk;
        }
        EXPECT_FALSE(wait(done));
        EXPECT_TRUE(received == content.substr(r.offset)) << "the bytes differ";
        expect_quiet();
    }
}

TEST_F(file_transfer, a_download_of_a_file_shorter_than_announced_stops_with_an_error)
{
    const std::string content = random_bytes(10);
    const std::string path = folder / "short";
    write_file(path, content);

    // The file has 10 of the announced 20 bytes. Two chunks of 4 go out; the third finds 2 bytes,
    // and the task ends with an error without sending them.
    auto done = start_task(download(path, 0, 20, 4));
    EXPECT_EQ(receive_sealed(), content.substr(0, 4));
    EXPECT_EQ(receive_sealed(), content.substr(4, 4));
    EXPECT_EQ(wait(done), socket_error::error);
    expect_quiet();

    auto missing = start_task(download(folder / "missing", 0, 10, 4));
    EXPECT_EQ(wait(missing), socket_error::invalid);
    expect_quiet();
}

TEST_F(file_transfer, a_download_whose_peer_goes_away_still_completes_with_the_failure)
{
    // A small send buffer, so that the task is still writing when the peer resets.
    socket->get_socket_state().stream_socket.set_option(boost::asio::socket_base::send_buffer_size(4096));
    const std::string path = folder / "stored";
    write_file(path, random_bytes(1 << 20));

    // The megabyte makes 16 chunks, of which the test reads one.
    auto done = start_task(download(path, 0, 1 << 20, 65536));
    EXPECT_EQ(receive_sealed().size(), 65536u);
    // Closing with unread bytes resets the connection.
    client.close();
    // Which code the reset produces is left open; it must be a failure, and the completion must
    // still be called.
    EXPECT_TRUE(wait(done));
}

TEST_F(file_transfer, an_interrupted_upload_resumes_and_its_hash_covers_the_whole_file)
{
    const std::string content = random_bytes(3000);
    const std::string path = folder / "upload";

    auto first = upload(path, 0, content.size());
    auto interrupted = start_task(first);
    send_sealed(content.substr(0, 1000));
    send_sealed(content.substr(1000, 700));
    reconnect();
    socket->set_key(session_key);
    // Waiting for the first task to end settles the file's size before the second one resumes from
    // it.
    EXPECT_TRUE(wait(interrupted));
    EXPECT_EQ(first->position, 1700u);
    // An unfinished upload offers no hash.
    EXPECT_TRUE(first->hash.empty());
    ASSERT_EQ(file_size(path), 1700u);

    auto second = upload(path, file_size(path), content.size());
    auto resumed = start_task(second);
    send_sealed(content.substr(1700, 1000));
    send_sealed(content.substr(2700));
    EXPECT_FALSE(wait(resumed));
    EXPECT_TRUE(read_file(path) == content) << "the stored bytes differ";
    // The second task received just the last 1300 bytes, so the 1700 before them must enter the
    // hash from the stored file.
    EXPECT_EQ(second->hash, sha512_hash().digest(content));
    EXPECT_EQ(second->hash.size(), 64u);
}

TEST_F(file_transfer, an_upload_refuses_what_it_cannot_store)
{
    struct row
    {
        const char* name;
        std::string path;
        std::vector<std::string> frames;
        error_code expected;
        std::uint64_t stored;
    };
    // In the first row 6 of 10 bytes are stored and 6 more would make 12, so the second frame is
    // refused. In the second, /dev/full can be opened but fails on writing, so the position stays
    // at 0.
    const std::vector<row> rows = {
        {"bytes past the announced size", folder / "over", {"123456", "789abc"}, socket_error::invalid_size, 6},
        {"a file that cannot be written", "/dev/full", {"123456"}, socket_error::error, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto task = upload(r.path, 0, 10);
        auto done = start_task(task);
        for (const auto& bytes : r.frames)
            send_sealed(bytes);
        EXPECT_EQ(wait(done), r.expected);
        EXPECT_EQ(task->position, r.stored);
        EXPECT_TRUE(task->hash.empty());
    }
    // The refused frame was dropped whole: not even the 4 bytes that would have fitted were
    // written.
    EXPECT_EQ(read_file(folder / "over"), "123456");

    // Resuming at 4 needs a file that holds those bytes; without one the task ends before a frame
    // is sent.
    auto missing = upload(folder / "missing", 4, 10);
    auto refused = start_task(missing);
    EXPECT_EQ(wait(refused), socket_error::invalid);
}

} // namespace
} // namespace tav::test
