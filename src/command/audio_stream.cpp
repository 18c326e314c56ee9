/*
 * Streams an opened task's Opus batches to a client, one write at a time. The step that
 * audio_stream returns starts a shared audio_run, whose next method reads, packs and writes a
 * batch and is called again from the write's completion. The empty batch that ends the stream
 * closes the task and hands the socket back to the command reader; a failure closes the socket
 * instead.
 */
#include "command/audio_stream.h"

#include "command/command.h"
#include "core/log_format.h"
#include "message/opus_data.h"
#include "net/endpoint_text.h"
#include "net/opus_download_task.h"
#include "net/pqc_socket.h"
#include "server/content_store.h"

#include <algorithm>
#include <array>
#include <exception>

namespace tav {

namespace {

// Owned by the returned step and by the handler of the pending write. When both are gone the run
// is destroyed and lets go of `busy`.
struct audio_run : std::enable_shared_from_this<audio_run>
{
    std::shared_ptr<pqc_socket> socket;
    std::shared_ptr<opus_download_task> task;
    audio_batch_packer pack;
    std::shared_ptr<content_store::transfer> busy;

    void stop(const char* why)
    {
        log_format(log_level::error, "Audio stream ended '%s' to %s", why, endpoint_text(*socket));
        socket->close();
    }

    // The client left or stopped reading, which any client can do at will: bounded.
    void broken_off(const boost::system::error_code& ec)
    {
        log_bounded(log_level::error, "Audio stream broken off", "Audio stream ended '%s' to %s", ec.message(),
                    endpoint_text(*socket));
        socket->close();
    }

    void next()
    {
        std::shared_ptr<std::string> bytes;
        bool last = false;
        try {
            auto batch = task->read();
            // Tested before the move below gives the batch away. The empty batch is still packed
            // and written, so the client is told of the end: two batches with packets make three
            // writes.
            last = batch.empty();
            bytes = std::make_shared<std::string>(pack(std::move(batch)));
        } catch (const std::exception& e) {
            // Reading and packing can throw inside a write completion; caught here, the exception
            // ends this stream alone.
            stop(e.what());
            return;
        }
        socket->write(bytes, [self = shared_from_this(), bytes, last](const boost::system::error_code& ec, std::size_t) {
            if (ec) {
                self->broken_off(ec);
                return;
            }
            if (last) {
                self->task->close();
                command::async_read(self->socket);
                return;
            }
            self->next();
        });
    }
};

} // namespace

// Only exact matches count: 20 and 60 pass, 0 and 30 do not.
bool opus_frame_duration(std::uint32_t milliseconds)
{
    // 2.5 ms is the one duration Opus takes that whole milliseconds cannot name.
    constexpr std::array<std::uint32_t, 8> durations = {5, 10, 20, 40, 60, 80, 100, 120};
    return std::find(durations.begin(), durations.end(), milliseconds) != durations.end();
}

std::function<void()> audio_stream(const std::shared_ptr<content_store>& store,
                                   const std::shared_ptr<pqc_socket>& socket,
                                   std::shared_ptr<opus_download_task> task, audio_batch_packer pack)
{
    // Has to be made as a shared_ptr, because next calls shared_from_this.
    auto run = std::make_shared<audio_run>();
    run->socket = socket;
    run->task = std::move(task);
    run->pack = std::move(pack);
    run->busy = store->begin_transfer(socket->session_id);
    // Read once, so a later change of the store's limit does not touch this stream.
    const auto step = store->step_time_limit.load();
    return [run, step] {
        // A client that stops reading fails the write at the step limit rather than never.
        run->socket->time_limit = step;
        run->next();
    };
}

} // namespace tav
