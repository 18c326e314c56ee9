#include "net/file_download_task.h"

#include "core/log.h"
#include "net/task_completion.h"
#include "net/tcp_async_socket.h"

#include <algorithm>

namespace tav {

using boost::system::error_code;

file_download_task::file_download_task() = default;

file_download_task::~file_download_task() = default;

std::uint64_t file_download_task::step_size() const
{
    // The socket does not split a message: a chunk past this would make a frame the peer
    // refuses.
    return std::min<std::uint64_t>(chunk_size, tcp_async_socket::max_message_size);
}

void file_download_task::open()
{
    buffer.reserve(step_size());
    file.open(path, std::ios::in | std::ios::binary);
    if (file.is_open() && position != 0)
        file.seekg(static_cast<std::streamoff>(position));
}

void file_download_task::run(completion done)
{
    try {
        if (invalid() || !file.is_open() || position >= end) {
            finish(done, socket_error::invalid);
            return;
        }
        const std::uint64_t n = std::min(step_size(), end - position);
        buffer.resize(n);
        file.read(buffer.data(), static_cast<std::streamsize>(n));
        // A file shorter than announced (or unreadable) cannot be sent as promised; sending
        // whatever the buffer held before would hand the peer wrong bytes.
        if (static_cast<std::uint64_t>(file.gcount()) != n) {
            finish(done, socket_error::error);
            return;
        }
        auto self = shared_from_this();
        socket->write(buffer.data(), n, [self, n, done](const error_code& ec, std::size_t) {
            self->on_write(ec, n, done);
        });
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
        finish(done, socket_error::exception);
    }
}

void file_download_task::on_write(const error_code& ec, std::uint64_t sent, const completion& done)
{
    if (ec) {
        finish(done, ec);
        return;
    }
    position += sent;
    if (position < end)
        run(done);
    else
        finish(done, {});
}

void file_download_task::finish(const completion& done, const error_code& ec)
{
    if (file.is_open())
        file.close();
    call_task_completion(done, ec);
}

void file_download_task::close()
{
    if (file.is_open())
        file.close();
    if (socket)
        socket->cancel();
}

bool file_download_task::valid() const
{
    return chunk_size != 0 && end != 0 && !path.empty() && socket != nullptr;
}

} // namespace tav
