// The network layer of a client socket (TCP only): the descriptor, the resolver and the
// peer endpoint, with opening, binding, cancelling and closing, the encrypting writes and
// the write-then-read exchanges. Framing and connecting are left to tcp_socket.
//
// cancel and the first steps of close touch the timer, the resolver and the descriptor on
// the calling thread: call them from the strand or while no completion of the socket runs.
#pragma once

#include "net/socket.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

template <typename Protocol>
class socket_impl : public socket
{
public:
    using endpoint_type = boost::asio::ip::basic_endpoint<Protocol>;

    explicit socket_impl(boost::asio::io_context& io);
    // Closes a descriptor that is still open.
    ~socket_impl() override;

    bool open(std::string_view host, std::uint16_t port) override;
    void open(const boost::asio::ip::address& address, std::uint16_t port) override;
    void async_open(std::string_view host, std::uint16_t port, error_callback callback) override;
    void async_open(const boost::asio::ip::address& address, std::uint16_t port, error_callback callback) override;
    void bind(std::uint16_t port) override;
    void cancel() override;
    // Throws std::bad_weak_ptr when no shared pointer owns the socket.
    void close() override;

    std::size_t write(std::string_view payload) override;
    std::size_t write(const void* data, std::size_t size) override;
    void async_write(const std::shared_ptr<std::string>& message, count_callback callback) override;
    void async_write(std::string_view payload, count_callback callback) override;
    void async_write(const void* data, std::size_t size, count_callback callback) override;

    std::string_view write_read(std::string_view payload) override;
    std::string_view write_read(const void* data, std::size_t size) override;
    void async_write_read(const std::shared_ptr<std::string>& message, view_callback callback) override;
    void async_write_read(std::string_view payload, view_callback callback) override;
    void async_write_read(const void* data, std::size_t size, view_callback callback) override;

    bool is_open() const override;
    boost::asio::ip::address address() const override;
    std::uint16_t port() const override;

    // One frame with the bytes as given (never sealed); the count includes the header.
    virtual std::size_t write_frame(const void* data, std::size_t size) = 0;
    virtual void async_write_frame(const void* data, std::size_t size, count_callback callback) = 0;
    // Closes a previous connection first; the peer endpoint becomes the given one.
    virtual void connect(const endpoint_type& endpoint) = 0;
    virtual void async_connect(const endpoint_type& endpoint, error_callback callback) = 0;

    // The descriptor, resolver and peer endpoint; defined in net/socket_impl_state.h.
    struct socket_state;
    socket_state& get_socket_state() const { return *socket_; }

protected:
    std::unique_ptr<socket_state> socket_;
};

extern template class socket_impl<boost::asio::ip::tcp>;

} // namespace tav
