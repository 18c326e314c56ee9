// Receives a file over a session connection as a chain of sealed frames: each frame's bytes
// are appended to the file at `position` and fed to a running SHA-512, until `size` bytes are
// present. An upload command makes it with make_shared, fills the fields, calls open, answers
// the request and then calls run. A resumed upload starts at the length already stored; open
// hashes those bytes first, so `hash` always covers the whole file.
//
// The task opens `path` as given: callers pass only paths built from a validated hash under
// the root folder, never text from a client.
//
// Every step runs on the connection's strand; nothing is locked. The steps hold the task, so
// it lives until the chain ends. run reports only through its completion, called exactly
// once: with success once `size` bytes are stored (`hash` then holds the 64-byte digest), or
// with the failure that ended the chain: the connection's code, socket_error::invalid_data
// for an empty frame, socket_error::invalid_size for bytes past `size`, socket_error::error
// for a file that cannot be written, socket_error::invalid for a task that is not filled or
// not open. Bytes of a refused frame are neither stored nor hashed, and `position` counts
// exactly the bytes stored, so a failed upload can be resumed from there. Nothing throws out
// of run.
#pragma once

#include "crypto/hash_impl.h"
#include "net/async_socket.h"
#include "net/net_fwd.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class file_upload_task : public std::enable_shared_from_this<file_upload_task>
{
public:
    using completion = async_socket::error_callback;

    file_upload_task();
    ~file_upload_task();

    file_upload_task(const file_upload_task&) = delete;
    file_upload_task& operator=(const file_upload_task&) = delete;

    // Position 0: creates or truncates `path`. Otherwise opens it keeping its content, hashes
    // its first `position` bytes and writes on from there; a file holding fewer bytes sets the
    // fail state. Failures set the stream's fail state (run then reports them); nothing throws.
    void open();
    // Receives the next frame; the chain goes on until `size` or a failure, then calls done.
    void run(completion done);
    // Closes the file and cancels the connection's pending operations.
    void close();

    // The path, size and socket are all set.
    bool valid() const;
    bool invalid() const { return !valid(); }

    sha512_hash digest;
    std::ofstream file;
    std::string path;
    // The final SHA-512 digest, 64 raw bytes; empty until the upload completes.
    std::string hash;
    tcp_async_socket_ptr socket;
    // Bytes of the file present so far; the resume offset at the start.
    std::uint64_t position = 0;
    // The announced length of the whole file.
    std::uint64_t size = 0;

private:
    void on_read(const boost::system::error_code& ec, std::string_view bytes, const completion& done);
    bool hash_stored_bytes();
    void complete(const completion& done);
    // Closes the file and calls done.
    void finish(const completion& done, const boost::system::error_code& ec);
};

} // namespace tav
