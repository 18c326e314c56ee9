/*
 * Runs one plain HTTP connection over a Beast TCP stream, leaving most of the asynchronous work to
 * the shared helpers of web_client.ipp. Each operation hands them a shared pointer to the socket,
 * its impl and the code `failed`, and the result comes back through the callback. Only the close
 * is written out here, because it touches the resolver, the stream and the read buffer together.
 */
#include "push/http_socket.h"

#include "push/web_client.ipp"
#include "push/web_error.h"

namespace tav {

struct http_socket::impl : web::client<boost::beast::tcp_stream>
{
    using client::client;
};

namespace {
const boost::system::error_code failed = make_error_code(http_error::exception);
}

http_socket::http_socket(boost::asio::io_context& io) : impl_(std::make_unique<impl>(io)) {}

http_socket::~http_socket() = default;

void http_socket::async_open(std::string_view host, std::uint16_t port, error_callback callback)
{
    auto self = shared_from_this();
    // The callback is needed twice: the helper takes the original by move, and the step after the
    // connect reports success through this copy.
    auto done = callback;
    web::open(self, *impl_, std::string(host), port, failed, std::move(callback),
              [self, done = std::move(done)] { web::deliver(failed, done, {}); });
}

void http_socket::async_open(const boost::asio::ip::address& address, std::uint16_t port, error_callback callback)
{
    async_open(address.to_string(), port, std::move(callback));
}

void http_socket::async_write(std::shared_ptr<http_request> request, count_callback callback)
{
    web::write(shared_from_this(), *impl_, std::move(request), failed, std::move(callback));
}

void http_socket::async_read(response_callback callback)
{
    web::read(shared_from_this(), *impl_, failed, std::move(callback));
}

void http_socket::async_write_read(std::shared_ptr<http_request> request, response_callback callback)
{
    web::write_read(shared_from_this(), *impl_, std::move(request), failed, std::move(callback));
}

void http_socket::async_close(error_callback callback)
{
    auto self = shared_from_this();
    // On the strand, beside the handlers that use the stream and the resolver.
    boost::asio::post(impl_->strand, [self, callback = std::move(callback)] {
        auto& c = *self->impl_;
        c.resolver.cancel();
        // Shutting down a socket that is not connected fails; the close goes on regardless and
        // still reports success.
        web::error_code ignored;
        c.tcp_layer().socket().shutdown(web::tcp::socket::shutdown_both, ignored);
        c.tcp_layer().close();
        c.buffer.consume(c.buffer.size());
        web::deliver(failed, callback, {});
    });
}

bool http_socket::is_open() const
{
    // Tells only of the local socket: it stays true after the peer hangs up, until this side
    // closes it.
    return impl_->tcp_layer().socket().is_open();
}

std::chrono::nanoseconds http_socket::get_timeout() const
{
    return impl_->timeout;
}

void http_socket::set_timeout(std::chrono::nanoseconds limit)
{
    impl_->timeout = limit;
}

} // namespace tav
