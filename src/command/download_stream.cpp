/*
 * Turns a stored file's digest and an offset into a byte range, then into a deferred step that
 * sends that range over the session's socket. The plan comes first and reports a bad range as a
 * status; the step built from it opens the file only when it is called. Its completion handler
 * either reads the next request or closes the connection.
 */
#include "command/download_stream.h"

#include "command/command.h"
#include "core/log_format.h"
#include "net/endpoint_text.h"
#include "net/file_download_task.h"
#include "net/pqc_socket.h"
#include "net/socket_error.h"
#include "net/tcp_async_socket.h"
#include "server/content_store.h"

#include <algorithm>

namespace tav {

// Chunks are clamped to the store's constant but sent under the socket's limit, so if the two
// drifted apart a full chunk might not fit one message.
static_assert(content_store::max_frame_bytes == tcp_async_socket::max_message_size,
              "a chunk is what one sealed frame carries");

data_status plan_download(const content_store& store, std::string_view digest, std::uint64_t offset,
                          std::uint64_t chunk_bytes, download_plan& plan)
{
    std::uint64_t size = 0;
    // The offset test also refuses an empty file (0 >= 0). With 1000 bytes, offset 999 leaves one
    // byte to send and 1000 is refused, leaving `plan` untouched.
    if (store.stored_size(digest, size) != data_status::none || offset >= size)
        return data_status::invalid_file;
    plan = {.path = store.stored_path(digest), .offset = offset, .end = size, .chunk_bytes = chunk_bytes};
    return data_status::none;
}

std::function<void()> download_stream(const std::shared_ptr<content_store>& store,
                                      const std::shared_ptr<pqc_socket>& socket, download_plan plan)
{
    // Taken here rather than inside the step, so the session is already busy while the answer is
    // being written. The copies captured below hold it until the step and the completion handler
    // are gone.
    auto busy = store->begin_transfer(socket->session_id);
    const auto step = store->step_time_limit.load();
    return [socket, plan = std::move(plan), busy, step] {
        auto task = std::make_shared<file_download_task>();
        task->path = plan.path;
        task->position = plan.offset;
        task->end = plan.end;
        task->chunk_size = std::min<std::uint64_t>(plan.chunk_bytes, content_store::max_frame_bytes);
        task->socket = socket;
        task->open();
        // A client that stops reading fails the write at the step limit rather than never.
        socket->time_limit = step;
        task->run([socket, task, busy](const boost::system::error_code& ec) {
            if (!ec) {
                // Nothing else re-arms the read after a followed answer, so without this the
                // session would take no further request.
                command::async_read(socket);
                return;
            }
            // The stored file failed us (not open, shorter than promised, an exception), or the
            // client left or stopped reading, which any client can do at will: that is bounded.
            const bool ours =
                ec == socket_error::invalid || ec == socket_error::error || ec == socket_error::exception;
            // `ours` is tested first, so a failure of the stored file is logged without asking the
            // bound.
            if (ours || log_admit(log_level::error, "Download broken off"))
                log_format(log_level::error, "Download ended '%s' at %llu of %llu to %s", ec.message(),
                           static_cast<unsigned long long>(task->position),
                           static_cast<unsigned long long>(task->end), endpoint_text(*socket));
            socket->close();
        });
    };
}

} // namespace tav
