// The steps the HTTP and HTTPS clients share, over either stream: resolve and connect, write
// a request, read a response, each network wait bounded by the client's timeout. Included
// only by the two clients' .cpp files. Every handler runs on the client's strand (the
// stream and the resolver are made on it), holds the socket by a shared pointer, and hands
// the callback what came out; an exception from a handler or a callback is logged as fatal
// and the callback is called once more with the client's exception code.
#pragma once

#include "core/log.h"
#include "push/web_message.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace tav::web {

using error_code = boost::system::error_code;
using tcp = boost::asio::ip::tcp;
using strand_type = boost::asio::strand<boost::asio::io_context::executor_type>;

// Beast's own limits, stated: a longer header or body fails the read.
inline constexpr std::size_t max_header_bytes = 8 * 1024;
inline constexpr std::uint64_t max_body_bytes = 8 * 1024 * 1024;

// The connection state of one client over Stream (a TCP stream, or TLS over one).
template <class Stream>
struct client
{
    template <class... Args>
    explicit client(boost::asio::io_context& io, Args&... args)
        : strand(boost::asio::make_strand(io)), resolver(strand), stream(strand, args...)
    {
    }

    boost::beast::tcp_stream& tcp_layer() { return boost::beast::get_lowest_layer(stream); }

    strand_type strand;
    tcp::resolver resolver;
    Stream stream;
    boost::beast::flat_buffer buffer;
    std::chrono::nanoseconds timeout{std::chrono::seconds(15)};
};

// Calls back; a callback that throws is logged and called once more with `failed`.
template <class Callback, class... Args>
void deliver(const error_code& failed, const Callback& callback, const error_code& ec, const Args&... args)
{
    try {
        callback(ec, args...);
    } catch (const std::exception& e) {
        log_exception(log_level::fatal, e);
        try {
            callback(failed, args...);
        } catch (const std::exception& again) {
            log_exception(log_level::fatal, again);
        }
    }
}

// Resolves and connects (one expiry for all the resolved addresses), then runs `connected`
// on the strand; a failure goes to the callback.
template <class Self, class Stream, class Callback, class Connected>
void open(std::shared_ptr<Self> self, client<Stream>& c, const std::string& host, std::uint16_t port,
          const error_code& failed, Callback callback, Connected connected)
{
    c.resolver.async_resolve(
        host, std::to_string(port),
        [self, &c, failed, callback = std::move(callback), connected = std::move(connected)](
            const error_code& ec, const tcp::resolver::results_type& results) mutable {
            if (ec)
                return deliver(failed, callback, ec);
            try {
                c.tcp_layer().expires_after(c.timeout);
                c.tcp_layer().async_connect(results, [self, &c, failed, callback, connected = std::move(connected)](
                                                         const error_code& connect_ec, const tcp::endpoint&) {
                    c.tcp_layer().expires_never();
                    if (connect_ec)
                        return deliver(failed, callback, connect_ec);
                    try {
                        connected();
                    } catch (const std::exception& e) {
                        log_exception(log_level::fatal, e);
                        deliver(failed, callback, failed);
                    }
                });
            } catch (const std::exception& e) {
                log_exception(log_level::fatal, e);
                deliver(failed, callback, failed);
            }
        });
}

template <class Self, class Stream, class Callback>
void write(std::shared_ptr<Self> self, client<Stream>& c, std::shared_ptr<http_request> request,
           const error_code& failed, Callback callback)
{
    c.tcp_layer().expires_after(c.timeout);
    auto& message = *request;
    boost::beast::http::async_write(
        c.stream, message,
        [self, &c, request, failed, callback = std::move(callback)](const error_code& ec, std::size_t count) {
            c.tcp_layer().expires_never();
            deliver(failed, callback, ec, static_cast<std::uint64_t>(count));
        });
}

template <class Self, class Stream, class Callback>
void read(std::shared_ptr<Self> self, client<Stream>& c, const error_code& failed, Callback callback)
{
    auto response = std::make_shared<http_response>();
    auto parser = std::make_shared<boost::beast::http::response_parser<boost::beast::http::string_body>>();
    parser->header_limit(static_cast<std::uint32_t>(max_header_bytes));
    parser->body_limit(max_body_bytes);
    parser->eager(true);
    c.tcp_layer().expires_after(c.timeout);
    boost::beast::http::async_read(
        c.stream, c.buffer, *parser,
        [self, &c, response, parser, failed, callback = std::move(callback)](const error_code& ec, std::size_t) {
            c.tcp_layer().expires_never();
            // The message reaches the response only whole.
            if (!ec)
                static_cast<boost::beast::http::response<boost::beast::http::string_body>&>(*response) =
                    parser->release();
            deliver(failed, callback, ec, response);
        });
}

template <class Self, class Stream, class Callback>
void write_read(std::shared_ptr<Self> self, client<Stream>& c, std::shared_ptr<http_request> request,
                const error_code& failed, Callback callback)
{
    write(self, c, std::move(request), failed,
          [self, &c, failed, callback = std::move(callback)](const error_code& ec, std::uint64_t count) {
              if (ec || count == 0)
                  return deliver(failed, callback, ec, std::shared_ptr<http_response>());
              try {
                  read(self, c, failed, callback);
              } catch (const std::exception& e) {
                  log_exception(log_level::fatal, e);
                  deliver(failed, callback, failed, std::shared_ptr<http_response>());
              }
          });
}

} // namespace tav::web
