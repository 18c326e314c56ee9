#include "net/tcp_socket.h"

#include "core/clock.h"
#include "core/context_component.h"
#include "net/socket_impl_state.h"
#include "net/tcp_message_header.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <array>

namespace tav {

namespace {

using boost::system::error_code;

} // namespace

tcp_socket::tcp_socket(boost::asio::io_context& io) : socket_impl(io) {}

tcp_socket::tcp_socket(const std::shared_ptr<entity>& owner) : socket_impl(get_local_io_context(owner)) {}

tcp_socket::~tcp_socket() = default;

void tcp_socket::reset()
{
    socket::reset();
    read_buffer.clear();
}

std::string_view tcp_socket::payload_view(std::size_t size)
{
    if (!has_key())
        return {read_buffer.data(), size};
    // Under 28 bytes nothing was sealed: opens to nothing.
    const std::size_t opened = cipher.decrypt(read_buffer.data(), size, buffer);
    return {buffer.data(), opened};
}

std::string_view tcp_socket::read()
{
    auto& stream = socket_->stream_socket;
    read_buffer.resize(tcp_message_header::header_size());
    start_timer();
    const std::size_t got = boost::asio::read(stream, boost::asio::buffer(read_buffer));
    stop_timer();
    if (got == 0)
        return {};
    const std::uint32_t size = tcp_message_header::parse(read_buffer.data(), got);
    if (tcp_message_header::invalid(size))
        return {};
    read_buffer.resize(size);
    start_timer();
    const std::size_t count = boost::asio::read(stream, boost::asio::buffer(read_buffer));
    stop_timer();
    if (count < size)
        return {};
    return payload_view(count);
}

void tcp_socket::async_read(view_callback callback)
{
    auto self = shared_from_this();
    read_buffer.resize(tcp_message_header::header_size());
    start_timer();

    // A tag that does not verify, a failed allocation or a callback that throws: logged,
    // then the callback hears socket_failure_code.
    auto report = [this](const view_callback& callback, auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            log_socket_exception("Invalid TCP async_read '%s' from %s", e, socket_->peer_endpoint);
            callback(socket_failure_code, {});
        }
    };

    boost::asio::async_read(
        socket_->stream_socket, boost::asio::buffer(read_buffer.data(), read_buffer.size()),
        boost::asio::bind_executor(
            state_->strand, [this, self, report, callback = std::move(callback)](const error_code& ec, std::size_t got) {
                stop_timer();
                report(callback, [&] {
                    if (ec || got == 0) {
                        callback(ec, {});
                        return;
                    }
                    const std::uint32_t size = tcp_message_header::parse(read_buffer.data(), got);
                    if (tcp_message_header::invalid(size)) {
                        callback(socket_failure_code, {});
                        return;
                    }
                    read_buffer.resize(size);
                    start_timer();
                    boost::asio::async_read(
                        socket_->stream_socket, boost::asio::buffer(read_buffer.data(), read_buffer.size()),
                        boost::asio::bind_executor(state_->strand, [this, self, report, callback](
                                                                       const error_code& ec, std::size_t count) {
                            stop_timer();
                            report(callback, [&] {
                                if (ec || count == 0)
                                    callback(ec, {});
                                else
                                    callback(ec, payload_view(count));
                            });
                        }));
                });
            }));
}

std::size_t tcp_socket::write_frame(const void* data, std::size_t size)
{
    const std::string header = tcp_message_header::to_string(static_cast<std::uint32_t>(size));
    const std::array<boost::asio::const_buffer, 2> buffers{boost::asio::buffer(header), boost::asio::buffer(data, size)};
    start_timer();
    const std::size_t count = boost::asio::write(socket_->stream_socket, buffers);
    stop_timer();
    return count;
}

void tcp_socket::async_write_frame(const void* data, std::size_t size, count_callback callback)
{
    auto header = std::make_shared<std::string>(tcp_message_header::to_string(static_cast<std::uint32_t>(size)));
    auto self = shared_from_this();
    const std::array<boost::asio::const_buffer, 2> buffers{boost::asio::buffer(*header),
                                                           boost::asio::buffer(data, size)};
    start_timer();
    boost::asio::async_write(
        socket_->stream_socket, buffers,
        boost::asio::bind_executor(state_->strand, [this, self, header, callback = std::move(callback)](
                                                       const error_code& ec, std::size_t count) {
            stop_timer();
            callback(ec, count);
        }));
}

void tcp_socket::prepare_connect(const endpoint_type& endpoint)
{
    auto& stream = socket_->stream_socket;
    if (stream.is_open()) {
        error_code ignored;
        stream.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        stream.close(ignored);
    }
    socket_->peer_endpoint = endpoint;
    stream.open(endpoint.protocol());
    stream.set_option(boost::asio::socket_base::reuse_address(true));
}

void tcp_socket::connect(const endpoint_type& endpoint)
{
    prepare_connect(endpoint);
    start_timer();
    // On failure the deadline stays armed and closes the descriptor when it expires.
    socket_->stream_socket.connect(endpoint);
    stop_timer();
    connected_time = system_nanoseconds();
}

void tcp_socket::async_connect(const endpoint_type& endpoint, error_callback callback)
{
    prepare_connect(endpoint);
    auto self = shared_from_this();
    start_timer();
    socket_->stream_socket.async_connect(
        endpoint, boost::asio::bind_executor(state_->strand,
                                             [this, self, callback = std::move(callback)](const error_code& ec) {
                                                 stop_timer();
                                                 connected_time = system_nanoseconds();
                                                 callback(ec);
                                             }));
}

void tcp_socket::remote_endpoint()
{
    socket_->peer_endpoint = socket_->stream_socket.remote_endpoint();
    connected_time = system_nanoseconds();
}

} // namespace tav
