/*
 * Stores incoming frames in a file and hashes them as they arrive, one read at a time. run asks
 * the socket for a frame; on_read checks, writes, hashes and counts it, then calls run again or
 * complete, which closes the file and takes the digest. The chain ends in finish, which calls the
 * completion. open must come before run, and position and the digest advance together.
 */
#include "net/file_upload_task.h"

#include "core/log.h"
#include "net/task_completion.h"
#include "net/tcp_async_socket.h"

#include <algorithm>
#include <vector>

namespace tav {

using boost::system::error_code;

namespace {

// The re-hash of a resumed upload's stored bytes reads through one buffer of this size.
constexpr std::uint64_t rehash_block_bytes = 1'048'576;

} // namespace

file_upload_task::file_upload_task() = default;

file_upload_task::~file_upload_task() = default;

void file_upload_task::open()
{
    if (position == 0) {
        file.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
        return;
    }
    // The in flag keeps the stored bytes, which out alone would truncate, and makes a missing file
    // fail to open instead of being created.
    file.open(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file.is_open())
        return;
    file.seekp(static_cast<std::streamoff>(position));
    if (!hash_stored_bytes())
        file.setstate(std::ios::failbit);
}

bool file_upload_task::hash_stored_bytes()
{
    std::ifstream stored(path, std::ios::in | std::ios::binary);
    // One block serves all reads: for a position of 2,500,000 the loop reads two full blocks and
    // then 402,848 bytes.
    std::vector<char> block(std::min(position, rehash_block_bytes));
    for (std::uint64_t done = 0; done < position;) {
        const auto n = static_cast<std::streamsize>(std::min(position - done, rehash_block_bytes));
        stored.read(block.data(), n);
        if (stored.gcount() != n)
            return false;
        digest.update(block.data(), static_cast<std::size_t>(n));
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

void file_upload_task::run(completion done)
{
    try {
        // Refusing position > size here keeps the subtraction size - position in on_read from
        // wrapping around.
        if (invalid() || !file.is_open() || !file.good() || position > size) {
            finish(done, socket_error::invalid);
            return;
        }
        // A resumed upload may already hold every byte; it completes without waiting for another
        // frame.
        if (position == size) {
            complete(done);
            return;
        }
        auto self = shared_from_this();
        socket->read([self, done](const error_code& ec, std::string_view bytes) { self->on_read(ec, bytes, done); });
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
        finish(done, socket_error::exception);
    }
}

void file_upload_task::on_read(const error_code& ec, std::string_view bytes, const completion& done)
{
    try {
        if (ec) {
            finish(done, ec);
            return;
        }
        // An empty frame would leave position unchanged, and the chain would read on without
        // progress.
        if (bytes.empty()) {
            finish(done, socket_error::invalid_data);
            return;
        }
        // The stored file and its hash must be exactly the announced length.
        if (bytes.size() > size - position) {
            // With size 1000 and position 900, a frame of 100 bytes fits and one of 101 is refused
            // before any of it is written.
            finish(done, socket_error::invalid_size);
            return;
        }
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Without the flush a failed write could stay hidden in the stream's buffer, and its bytes
        // would be counted as stored.
        file.flush();
        // Counted and hashed only once stored: a resume starts from what the file holds.
        if (!file.good()) {
            finish(done, socket_error::error);
            return;
        }
        digest.update(bytes.data(), bytes.size());
        position += bytes.size();
        if (position < size)
            run(done);
        else
            complete(done);
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
        finish(done, socket_error::exception);
    }
}

void file_upload_task::complete(const completion& done)
{
    // Closing can fail too, so the stream is tested before the digest is taken; on failure hash
    // stays empty.
    file.close();
    if (file.fail()) {
        finish(done, socket_error::error);
        return;
    }
    hash = digest.final();
    finish(done, {});
}

void file_upload_task::finish(const completion& done, const error_code& ec)
{
    // complete or close may have closed the file already, and closing it twice would set the fail
    // state.
    if (file.is_open())
        file.close();
    call_task_completion(done, ec);
}

void file_upload_task::close()
{
    if (file.is_open())
        file.close();
    if (socket)
        socket->cancel();
}

bool file_upload_task::valid() const
{
    return !path.empty() && size != 0 && socket != nullptr;
}

} // namespace tav
