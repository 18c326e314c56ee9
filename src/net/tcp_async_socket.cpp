#include "net/tcp_async_socket.h"

#include "net/async_socket_impl_state.h"
#include "net/handshake_response.h"
#include "net/tcp_message_header.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <exception>

namespace tav {

namespace {

using boost::system::error_code;


// Marks the connection busy from the start of an operation; a start that throws clears the
// mark again, so a failed start does not leave the connection refusing everything.
class busy_guard
{
public:
    explicit busy_guard(bool& busy) : busy_(busy), exceptions_(std::uncaught_exceptions()) { busy_ = true; }
    ~busy_guard()
    {
        if (std::uncaught_exceptions() > exceptions_)
            busy_ = false;
    }

private:
    bool& busy_;
    int exceptions_;
};

// Up to this much per step of a multi-step read or write, as Asio's own transfer_all.
constexpr std::size_t step_size = 65536;

// Buffers up to this size stay with the connection between frames, larger ones are given
// back: requests are mostly far smaller, and a larger frame's sealing costs more than its
// allocation.
constexpr std::size_t kept_buffer_bytes = 1024;

void release_if_large(std::string& buffer)
{
    if (buffer.capacity() > kept_buffer_bytes)
        std::string().swap(buffer);
}

} // namespace

const std::size_t tcp_async_socket::max_handshake_frame_size = handshake_response::max_length;

tcp_async_socket::tcp_async_socket(boost::asio::io_context& io) : async_socket_impl(io) {}

tcp_async_socket::tcp_async_socket(const std::shared_ptr<entity>& owner) : async_socket_impl(owner) {}

tcp_async_socket::~tcp_async_socket() = default;

void tcp_async_socket::accept()
{
    auto self = shared_from_this();
    accept([self](const error_code&) {});
}

void tcp_async_socket::accept(error_callback callback)
{
    boost::asio::dispatch(state_->strand, [this, callback = std::move(callback)] {
        guarded(
            [&] {
                // Throws the system error (EBADF, ENOTCONN) named "remote_endpoint".
                socket_->peer_endpoint = socket_->stream_socket.remote_endpoint();
                callback({});
            },
            callback);
    });
}

void tcp_async_socket::clear()
{
    auto self = shared_from_this();
    clear([self](const error_code&) {});
}

void tcp_async_socket::clear(error_callback callback)
{
    boost::asio::dispatch(state_->strand, [this, callback = std::move(callback)] {
        guarded(
            [&] {
                read_buffer.clear();
                buffer.clear();
                callback({});
            },
            callback);
    });
}

void tcp_async_socket::read(view_callback callback)
{
    boost::asio::dispatch(state_->strand, [this, callback = std::move(callback)] {
        guarded(
            [&] {
                read_frame([this, callback](const error_code& ec, std::string_view payload) {
                    // read_buffer holds the payload as received: under the overhead it was
                    // not opened with the key.
                    if (!ec && has_key() && read_buffer.size() < aes_gcm::overhead_bytes)
                        callback(socket_error::invalid_decryption, {});
                    else
                        callback(ec, payload);
                });
            },
            [&](const error_code& ec) { callback(ec, {}); });
    });
}

std::function<std::size_t(const boost::system::error_code&, std::size_t)> tcp_async_socket::step_condition()
{
    // Runs on the strand between the steps of a read or write.
    return [this](const error_code& ec, std::size_t) -> std::size_t { return ec || aborted ? 0 : step_size; };
}

error_code tcp_async_socket::outcome(const error_code& ec, std::size_t count, std::size_t expected) const
{
    // Stopped between two steps by a cancel: short, though no step failed.
    if (!ec && aborted && count < expected)
        return boost::asio::error::operation_aborted;
    return ec;
}

std::size_t tcp_async_socket::frame_limit() const
{
    return has_key() ? tcp_message_header::max_size() : max_handshake_frame_size;
}

void tcp_async_socket::read_frame(view_callback callback)
{
    if (refuse_if_busy(callback))
        return;
    // The last frame is over: an idle connection keeps buffers for small frames only, not
    // the largest it ever carried (a handshake request alone is about 10 KB).
    release_if_large(read_buffer);
    release_if_large(buffer);
    read_buffer.resize(tcp_message_header::header_size());
    start_timer();
    const busy_guard starting(busy);
    aborted = false;
    boost::asio::async_read(
        socket_->stream_socket, boost::asio::buffer(read_buffer.data(), read_buffer.size()), step_condition(),
        continue_on(*state_, [this, callback = std::move(callback)](error_code ec, std::size_t count) {
            guarded(
                [&] {
                    busy = false;
                    stop_timer();
                    ec = outcome(ec, count, tcp_message_header::header_size());
                    if (ec) {
                        callback(ec, {});
                        return;
                    }
                    if (count == 0) {
                        callback(socket_error::invalid_size, {});
                        return;
                    }
                    const std::uint32_t size = tcp_message_header::parse(read_buffer, count);
                    // The announced payload is neither read nor skipped.
                    if (tcp_message_header::invalid(size) || size > frame_limit()) {
                        callback(socket_error::invalid_data, {});
                        return;
                    }
                    read_payload(size, callback);
                },
                [&](const error_code& failure) { callback(failure, {}); });
        }));
}

void tcp_async_socket::read_payload(std::size_t size, const view_callback& callback)
{
    read_buffer.resize(size);
    start_timer();
    const busy_guard starting(busy);
    boost::asio::async_read(
        socket_->stream_socket, boost::asio::buffer(read_buffer.data(), read_buffer.size()), step_condition(),
        continue_on(*state_, [this, size, callback](error_code ec, std::size_t count) {
            guarded(
                [&] {
                    busy = false;
                    stop_timer();
                    ec = outcome(ec, count, size);
                    if (ec) {
                        callback(ec, {});
                        return;
                    }
                    if (count == 0) {
                        callback(socket_error::invalid_size, {});
                        return;
                    }
                    if (count >= aes_gcm::overhead_bytes && has_key()) {
                        // A tag that does not verify throws: Exception.
                        const std::size_t opened = cipher.decrypt(read_buffer.data(), count, buffer);
                        callback({}, std::string_view(buffer.data(), opened));
                        return;
                    }
                    callback({}, std::string_view(read_buffer.data(), count));
                },
                [&](const error_code& failure) { callback(failure, {}); });
        }));
}

void tcp_async_socket::write_frame(const void* data, std::size_t size, count_callback callback)
{
    if (refuse_if_busy(callback))
        return;
    auto header = std::make_shared<std::string>(tcp_message_header::to_string(static_cast<std::uint32_t>(size)));
    start_timer();
    const busy_guard starting(busy);
    aborted = false;
    const std::array<boost::asio::const_buffer, 2> buffers{boost::asio::buffer(*header),
                                                           boost::asio::buffer(data, size)};
    const std::size_t total = header->size() + size;
    boost::asio::async_write(
        socket_->stream_socket, buffers, step_condition(),
        continue_on(*state_, [this, header, total, callback = std::move(callback)](error_code ec, std::size_t count) {
            guarded(
                [&] {
                    busy = false;
                    stop_timer();
                    callback(outcome(ec, count, total), count);
                },
                [&](const error_code& failure) { callback(failure, count); });
        }));
}

} // namespace tav
