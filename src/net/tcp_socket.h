// The framing layer of a client socket: every unit of data travels as a 4-byte big-endian
// length and that many payload bytes, read into read_buffer and, once keyed, opened into
// `buffer`. A received length outside 1 to 1,048,576 is refused before its payload is read.
// Made with make_shared; see socket for the deadline, the strand and what throws.
#pragma once

#include "net/socket_impl.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class tcp_socket : public socket_impl<boost::asio::ip::tcp>
{
public:
    explicit tcp_socket(boost::asio::io_context& io);
    // On the event loop of the entity's own context component; throws tav::exception
    // without one.
    explicit tcp_socket(const std::shared_ptr<entity>& owner);
    ~tcp_socket() override;

    // Also empties read_buffer.
    void reset() override;

    // Throws "read" on a network failure, and the cipher's exception for a keyed payload
    // whose tag does not verify. An empty view for a refused length (its payload stays
    // unread in the stream) and, keyed, for a payload under 28 bytes.
    std::string_view read() override;
    // As read; a refused length or a caught exception (logged, the tag failure included)
    // gives socket_failure_code and an empty view. A callback that throws is called once
    // more, with socket_failure_code.
    void async_read(view_callback callback) override;

    // Throws "write". The size is not checked against the frame limit.
    std::size_t write_frame(const void* data, std::size_t size) override;
    void async_write_frame(const void* data, std::size_t size, count_callback callback) override;

    // Throws "open", "set_option" or "connect". The async form reports each of them through
    // its callback, as the connect's own outcome.
    void connect(const endpoint_type& endpoint) override;
    void async_connect(const endpoint_type& endpoint, error_callback callback) override;

    // Records the descriptor's peer and stamps connected_time; throws "remote_endpoint"
    // when closed or not connected.
    virtual void remote_endpoint();

    // Bytes the last asynchronous read received, whatever became of it; 0 from the start of
    // each asynchronous write or read until bytes arrive. On the strand (in a completion):
    // 0 after a failed exchange means the peer sent nothing of a reply.
    std::size_t received() const { return received_; }

protected:
    std::string read_buffer;

private:
    // Blocking calls run every step on the strand, where the deadline's expiry closes the
    // connection, and wait for the outcome there: the caller's thread never touches the
    // descriptor, the timer or the buffers while they are in use. Start gets the shared
    // promise of the outcome, which carries a failed step's error as a value: the caller's
    // thread throws it (boost::system::system_error named for the step), and anything else
    // thrown while starting as tav::exception with its text. Needs the event loop running
    // on another thread.
    template <typename T, typename Start>
    T wait_on_strand(Start start);
    // Shuts down and closes a previous descriptor, records the endpoint, opens one for its
    // family with address reuse. The step that failed ("open" or "set_option"), its error
    // in `error`; null when the descriptor is ready.
    const char* prepare_connect(const endpoint_type& endpoint, boost::system::error_code& error);
    // The payload as received, or opened with the key when keyed.
    std::string_view payload_view(std::size_t size);

    std::size_t received_ = 0;
};

} // namespace tav
