/*
 * Runs one HTTPS connection with the same shared helpers as the plain client, adding a TLS
 * handshake after the connect and a TLS shutdown before the close. async_open first sets the host
 * name on the TLS handle, because the handshake sends and checks it, then connects, then shakes
 * hands; the callback hears success only after the last step. Each socket makes its own TLS
 * context, so the trust settings are read when the socket is constructed.
 */
#include "push/https_socket.h"

#include "push/tls_trust.h"
#include "push/web_client.ipp"
#include "push/web_error.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace tav {

namespace {
const boost::system::error_code failed = make_error_code(https_error::exception);

// The context comes first: the stream is made with it.
struct tls_holder
{
    boost::asio::ssl::context context = make_tls_context();
};

// OpenSSL's latest error, never success: a refusal it did not explain is still one.
web::error_code openssl_error()
{
    const unsigned long code = ERR_get_error();
    const auto value = code != 0 ? code : ERR_PACK(ERR_LIB_SSL, 0, SSL_R_SSL3_EXT_INVALID_SERVERNAME);
    return {static_cast<int>(value), boost::asio::error::get_ssl_category()};
}

// The name the handshake sends and the certificate must carry: a DNS name, or an address
// matched against the certificate's IP entries.
web::error_code expect_host(SSL* ssl, const std::string& host)
{
    // OpenSSL's error queue belongs to the thread and may hold leftovers from other work; it is
    // emptied so that openssl_error reports on the calls below.
    ERR_clear_error();
    if (SSL_set_tlsext_host_name(ssl, host.c_str()) != 1)
        return openssl_error();
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    web::error_code not_address;
    boost::asio::ip::make_address(host, not_address);
    const int set = not_address ? X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size())
                                : X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    if (set != 1)
        return openssl_error();
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return {};
}
} // namespace

// Bases are built in the order listed and destroyed in reverse, so the context exists before the
// stream and outlives it; swapping them would make the stream from an unbuilt context.
struct https_socket::impl : tls_holder, web::client<boost::beast::ssl_stream<boost::beast::tcp_stream>>
{
    explicit impl(boost::asio::io_context& io) : client(io, context) {}
};

https_socket::https_socket(boost::asio::io_context& io) : impl_(std::make_unique<impl>(io)) {}

https_socket::~https_socket() = default;

void https_socket::async_open(std::string_view host, std::uint16_t port, error_callback callback)
{
    auto self = shared_from_this();
    const std::string name(host);
    if (const auto refused = expect_host(impl_->stream.native_handle(), name)) {
        log_error_code(log_level::fatal, refused);
        // Posted rather than called, so the callback runs on the strand and never inside
        // async_open.
        boost::asio::post(impl_->strand, [self, refused, callback = std::move(callback)] {
            web::deliver(failed, callback, refused);
        });
        return;
    }
    auto done = callback;
    web::open(self, *impl_, name, port, failed, std::move(callback), [self, done = std::move(done)] {
        auto& c = *self->impl_;
        c.tcp_layer().expires_after(c.timeout);
        c.stream.async_handshake(boost::asio::ssl::stream_base::client, [self, done](const web::error_code& ec) {
            // Lifted before the callback runs, so the handshake's deadline cannot hit an operation
            // the callback starts.
            self->impl_->tcp_layer().expires_never();
            web::deliver(failed, done, ec);
        });
    });
}

void https_socket::async_open(const boost::asio::ip::address& address, std::uint16_t port, error_callback callback)
{
    async_open(address.to_string(), port, std::move(callback));
}

void https_socket::async_write(std::shared_ptr<http_request> request, count_callback callback)
{
    web::write(shared_from_this(), *impl_, std::move(request), failed, std::move(callback));
}

void https_socket::async_read(response_callback callback)
{
    web::read(shared_from_this(), *impl_, failed, std::move(callback));
}

void https_socket::async_write_read(std::shared_ptr<http_request> request, response_callback callback)
{
    web::write_read(shared_from_this(), *impl_, std::move(request), failed, std::move(callback));
}

void https_socket::async_close(error_callback callback)
{
    auto self = shared_from_this();
    boost::asio::post(impl_->strand, [self, callback = std::move(callback)] {
        auto& c = *self->impl_;
        c.resolver.cancel();
        // The last steps of either way out: run at once when no socket is open, otherwise after
        // the TLS shutdown, whose result is ignored.
        const auto finish = [self, callback] {
            auto& closing = *self->impl_;
            closing.tcp_layer().close();
            closing.buffer.consume(closing.buffer.size());
            web::deliver(failed, callback, {});
        };
        if (!c.tcp_layer().socket().is_open())
            return finish();
        // Bounded too: a peer that never answers the close does not keep the socket.
        c.tcp_layer().expires_after(c.timeout);
        c.stream.async_shutdown([self, finish](const web::error_code&) {
            self->impl_->tcp_layer().expires_never();
            finish();
        });
    });
}

bool https_socket::is_open() const
{
    return impl_->tcp_layer().socket().is_open();
}

std::chrono::nanoseconds https_socket::get_timeout() const
{
    return impl_->timeout;
}

void https_socket::set_timeout(std::chrono::nanoseconds limit)
{
    // The handshake and the shutdown read the limit as they begin, so a change does not move a
    // deadline already set.
    impl_->timeout = limit;
}

} // namespace tav
