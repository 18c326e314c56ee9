// Sends a stored file over a session connection as a chain of sealed frames, from `position`
// up to `end`, one chunk per frame, each chunk written only after the previous write has
// completed. A download command makes it with make_shared, fills the fields, calls open,
// answers the request and then calls run from that write's completion.
//
// The task opens `path` as given: callers pass only paths built from a validated hash under
// the root folder, never text from a client.
//
// Every step runs on the connection's strand; nothing is locked. The steps hold the task, so
// it lives until the chain ends. run reports only through its completion, which is called
// exactly once: with success after the last byte, or with the failure that ended the chain
// (the connection's code, socket_error::error for a file that cannot supply its bytes,
// socket_error::invalid for a task that is not filled or not open). Nothing throws out of run.
#pragma once

#include "net/async_socket.h"
#include "net/net_fwd.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class file_download_task : public std::enable_shared_from_this<file_download_task>
{
public:
    using completion = async_socket::error_callback;

    file_download_task();
    ~file_download_task();

    file_download_task(const file_download_task&) = delete;
    file_download_task& operator=(const file_download_task&) = delete;

    // The bytes one frame carries: chunk_size, bounded by what one sealed frame can hold.
    std::uint64_t step_size() const;

    // Opens `path` for binary reading at `position`. A failure sets the stream's fail state
    // (run then reports it); nothing is thrown.
    void open();
    // Sends the next chunk; the chain goes on until `end` or a failure, then calls done.
    void run(completion done);
    // Closes the file and cancels the connection's pending operations.
    void close();

    // chunk_size, end, the path and the socket are all set.
    bool valid() const;
    bool invalid() const { return !valid(); }

    std::ifstream file;
    std::vector<char> buffer;
    std::string path;
    tcp_async_socket_ptr socket;
    // Offset of the next byte to send.
    std::uint64_t position = 0;
    // Bytes per frame as asked; step_size bounds it.
    std::uint64_t chunk_size = 0;
    // One past the last byte to send (the file's length).
    std::uint64_t end = 0;

private:
    void on_write(const boost::system::error_code& ec, std::uint64_t sent, const completion& done);
    // Closes the file and calls done.
    void finish(const completion& done, const boost::system::error_code& ec);
};

} // namespace tav
