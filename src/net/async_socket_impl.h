// A server connection over one network protocol (TCP only): the socket, the resolver and the
// cached peer endpoint, with open, cancel, close, the write and exchange operations and the
// reaction to the operation timer. Framing is left to tcp_async_socket.
#pragma once

#include "net/async_socket.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace tav {

template <typename Protocol>
class async_socket_impl : public async_socket
{
public:
    using endpoint_type = boost::asio::ip::basic_endpoint<Protocol>;
    using results_type = boost::asio::ip::basic_resolver_results<Protocol>;

    explicit async_socket_impl(boost::asio::io_context& io);
    explicit async_socket_impl(const std::shared_ptr<entity>& owner);
    ~async_socket_impl() override;

    // Cancels the pending operations: the step that ran out of time completes as aborted.
    void timeout() override;

    void cancel() override;
    // EBADF without a descriptor.
    void cancel(error_callback callback) override;
    void close() override;
    // EBADF without a descriptor; a failing shutdown leaves the descriptor open and reports.
    void close(error_callback callback) override;

    void restart_timer(std::chrono::nanoseconds duration, function fn) override;

    void write(socket_error code, count_callback callback) override;
    void write(const std::shared_ptr<std::string>& message, count_callback callback) override;
    void write(std::string_view message, count_callback callback) override;
    void write(const void* data, std::size_t size, count_callback callback) override;

    void write_read(socket_error code, view_callback callback) override;
    void write_read(const std::shared_ptr<std::string>& message, view_callback callback) override;
    void write_read(std::string_view message, view_callback callback) override;
    void write_read(const void* data, std::size_t size, view_callback callback) override;

    bool is_open() const override;
    boost::asio::ip::address address() const override;
    std::uint16_t port() const override;

    // Connects to the first endpoint of the list that accepts; the peer endpoint becomes
    // the one connected to, or 0.0.0.0 port 0. The timer bounds the whole list.
    virtual void open(const results_type& endpoints, error_callback callback);

    // One frame in, one frame out, on the strand (see tcp_async_socket).
    virtual void read_frame(view_callback callback) = 0;
    virtual void write_frame(const void* data, std::size_t size, count_callback callback) = 0;

    // Records the endpoint at once, then connects to it.
    virtual void open(const endpoint_type& endpoint, error_callback callback);
    virtual void open(const boost::asio::ip::address& address, std::uint16_t port, error_callback callback);
    // A numeric address (IPv6 with an optional %scope, or IPv4) connects directly; a name is
    // resolved first.
    virtual void open(std::string_view host, std::uint16_t port, error_callback callback);

    // The socket, resolver and peer endpoint; defined in net/async_socket_impl_state.h.
    struct socket_state;
    socket_state& get_socket_state() const { return *socket_; }

protected:
    // Reads the reply of an exchange: like read, but hands error packets over on a keyed
    // connection too.
    void exchange(const boost::system::error_code& ec, std::size_t count, const view_callback& callback);

    std::unique_ptr<socket_state> socket_;
};

extern template class async_socket_impl<boost::asio::ip::tcp>;

} // namespace tav
