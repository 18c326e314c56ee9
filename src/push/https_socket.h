// A client for one HTTPS connection: resolve, connect and run the TLS handshake with the
// host as server name, verifying the chain (tls_trust.h) and the host name; then write
// requests, read responses, and shut down. One connection per socket. Always owned by a
// shared pointer; every operation holds it until its last handler has run. Results reach
// the callbacks on the socket's strand; start the next operation from a callback, or while
// nothing is pending. Each connect, handshake, write, read and shutdown is limited by the
// timeout. The initiating calls throw std::bad_weak_ptr without a shared owner; the
// constructor throws what making the TLS context throws.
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

class https_socket : public std::enable_shared_from_this<https_socket>
{
public:
    using error_code = boost::system::error_code;
    using error_callback = std::function<void(const error_code&)>;
    using count_callback = std::function<void(const error_code&, std::uint64_t)>;
    using response_callback = std::function<void(const error_code&, const std::shared_ptr<http_response>&)>;

    explicit https_socket(boost::asio::io_context& io);
    ~https_socket();

    // A host name OpenSSL refuses as server name (empty, or 256 bytes and more) is logged
    // and reported to the callback; nothing is resolved.
    void async_open(std::string_view host, std::uint16_t port, error_callback callback);
    void async_open(const boost::asio::ip::address& address, std::uint16_t port, error_callback callback);
    void async_write(std::shared_ptr<http_request> request, count_callback callback);
    void async_read(response_callback callback);
    void async_write_read(std::shared_ptr<http_request> request, response_callback callback);
    // Cancels a pending resolution, sends the TLS close and closes the connection whatever
    // the peer does; the callback always hears success.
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
