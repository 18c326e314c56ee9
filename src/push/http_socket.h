// A client for one plain HTTP/1.1 connection: resolve and connect, write requests, read
// responses, close. Always owned by a shared pointer; every operation holds it until its
// last handler has run. Results reach the callbacks on the socket's strand; start the next
// operation from a callback, or while nothing is pending (one read and one write at a
// time). Each connect, write and read is limited by `timeout`; an expiry closes the
// connection. The initiating calls throw std::bad_weak_ptr without a shared owner.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace boost::asio {
class io_context;
namespace ip {
class address;
}
} // namespace boost::asio

namespace tav {

class http_request;
class http_response;

class http_socket : public std::enable_shared_from_this<http_socket>
{
public:
    using error_code = boost::system::error_code;
    using error_callback = std::function<void(const error_code&)>;
    using count_callback = std::function<void(const error_code&, std::uint64_t)>;
    // The response is passed in every case; after a failed read it is empty (status 200).
    using response_callback = std::function<void(const error_code&, const std::shared_ptr<http_response>&)>;

    explicit http_socket(boost::asio::io_context& io);
    ~http_socket();

    void async_open(std::string_view host, std::uint16_t port, error_callback callback);
    void async_open(const boost::asio::ip::address& address, std::uint16_t port, error_callback callback);
    void async_write(std::shared_ptr<http_request> request, count_callback callback);
    void async_read(response_callback callback);
    // The write, then the read of its response; a failed or empty write gives a null response.
    void async_write_read(std::shared_ptr<http_request> request, response_callback callback);
    // Cancels a pending resolution and closes the connection on the strand; bytes kept for
    // the next read are dropped, so the socket may be opened again.
    void async_close(error_callback callback);

    bool is_open() const;
    bool is_closed() const { return !is_open(); }

    std::chrono::nanoseconds get_timeout() const;
    void set_timeout(std::chrono::nanoseconds limit);

private:
    struct impl;
    std::unique_ptr<impl> impl_;
};

} // namespace tav
