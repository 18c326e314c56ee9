// The framing layer of a server connection: every unit of data travels as a 4-byte
// big-endian length and that many payload bytes. A keyed connection opens frames of 28
// bytes or more with the session key; shorter ones are error packets, sent in clear.
//
// Lengths are checked before anything is allocated for them: 1 to 1,048,576 bytes once the
// session key is set, and before that no more than the largest handshake packet.
#pragma once

#include "crypto/aes_gcm.h"
#include "net/async_socket_impl.h"
#include "net/tcp_message_header.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace tav {

class tcp_async_socket : public async_socket_impl<boost::asio::ip::tcp>
{
public:
    // The largest frame accepted before the session key is set: a handshake response.
    static const std::size_t max_handshake_frame_size;
    // The most plaintext one sealed frame carries: the frame limit less the cipher's overhead.
    static constexpr std::size_t max_message_size = tcp_message_header::max_size() - aes_gcm::overhead_bytes;

    explicit tcp_async_socket(boost::asio::io_context& io);
    explicit tcp_async_socket(const std::shared_ptr<entity>& owner);
    ~tcp_async_socket() override;

    // Records the peer of the accepted descriptor (EBADF without one, ENOTCONN once the
    // peer is gone; the endpoint then keeps its value).
    virtual void accept();
    virtual void accept(error_callback callback);

    void clear() override;
    void clear(error_callback callback) override;

    // Reads one request. On a keyed connection a frame under 28 bytes is refused with
    // Invalid Decryption: it cannot be a sealed message, and a clear one is no request.
    void read(view_callback callback) override;

    // Callers run on the strand. A length outside the limits gives Invalid Data after only
    // the header was read; a payload that fails authentication gives Exception.
    void read_frame(view_callback callback) override;
    // Sends the header and the bytes in one gather write; the bytes are not copied and must
    // stay valid until the callback. The size is not checked against the frame limit.
    void write_frame(const void* data, std::size_t size, count_callback callback) override;

protected:
    std::string read_buffer;

private:
    // Transfers everything unless the operation was cancelled between two steps.
    std::function<std::size_t(const boost::system::error_code&, std::size_t)> step_condition();
    // A transfer cut short by a cancel between steps reports operation aborted.
    boost::system::error_code outcome(const boost::system::error_code& ec, std::size_t count,
                                      std::size_t expected) const;
    std::size_t frame_limit() const;
    void read_payload(std::size_t size, const view_callback& callback);
};

} // namespace tav
