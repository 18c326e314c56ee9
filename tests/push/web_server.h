// A one-connection web server in the test process, plain or over TLS with given PEM
// credentials: it reads one request head, sends the scripted bytes, then ends the way the
// script says. Runs on its own thread; the destructor wakes an accept nobody came to.
#pragma once

#include "test_certificates.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <optional>
#include <string>
#include <thread>

namespace tav::test {

using tcp = boost::asio::ip::tcp;

enum class ending
{
    wait_for_client, // keep the connection until the client closes it
    close,           // close cleanly (a TLS close first, over TLS)
    tcp_close,       // drop the TCP connection, without a TLS close
};

struct script
{
    std::string reply;
    ending end = ending::close;
    // Where the server listens: where the name the client opens resolves, which for
    // "localhost" may be ::1 alone.
    boost::asio::ip::address listen = boost::asio::ip::address_v4::loopback();
};

class web_server
{
public:
    // Plain HTTP.
    explicit web_server(script s) : script_(std::move(s)) { start(); }
    // HTTPS with the leaf's certificate and key; a highest version (TLS1_1_VERSION, say)
    // makes a server that offers nothing newer, with the library's own floor taken away.
    web_server(script s, const pem_pair& leaf, int highest_version = 0) : script_(std::move(s))
    {
        tls_.emplace(boost::asio::ssl::context::tls_server);
        tls_->use_certificate_chain(boost::asio::buffer(leaf.certificate));
        tls_->use_private_key(boost::asio::buffer(leaf.key), boost::asio::ssl::context::pem);
        if (highest_version != 0) {
            SSL_CTX_set_security_level(tls_->native_handle(), 0);
            SSL_CTX_set_min_proto_version(tls_->native_handle(), 0);
            SSL_CTX_set_max_proto_version(tls_->native_handle(), highest_version);
        }
        start();
    }
    ~web_server()
    {
        if (!accepted_) {
            // Closed before the join: the server takes it for its client and must see it end
            // rather than wait for a request (or a TLS handshake) that never comes.
            boost::system::error_code ignored;
            tcp::socket poke(io_);
            poke.connect(acceptor_.local_endpoint(), ignored);
            poke.close(ignored);
        }
        thread_.join();
    }

    std::uint16_t port() const { return port_; }

private:
    void start()
    {
        thread_ = std::thread([this] {
            boost::system::error_code ec;
            tcp::socket peer(io_);
            acceptor_.accept(peer, ec);
            accepted_ = true;
            if (ec)
                return;
            if (tls_) {
                boost::asio::ssl::stream<tcp::socket&> stream(peer, *tls_);
                stream.handshake(boost::asio::ssl::stream_base::server, ec);
                if (!ec)
                    serve(stream, peer);
            } else {
                serve(peer, peer);
            }
        });
    }

    template <class Stream>
    void serve(Stream& stream, tcp::socket& peer)
    {
        boost::system::error_code ec;
        boost::asio::streambuf head;
        boost::asio::read_until(stream, head, "\r\n\r\n", ec);
        if (ec)
            return;
        if (!script_.reply.empty())
            boost::asio::write(stream, boost::asio::buffer(script_.reply), ec);
        if (script_.end == ending::wait_for_client) {
            char byte;
            while (!ec)
                stream.read_some(boost::asio::buffer(&byte, 1), ec);
            return;
        }
        if constexpr (!std::is_same_v<Stream, tcp::socket>) {
            if (script_.end == ending::close)
                stream.shutdown(ec);
        }
        peer.close(ec);
    }

    script script_;
    std::optional<boost::asio::ssl::context> tls_;
    boost::asio::io_context io_;
    tcp::acceptor acceptor_{io_, tcp::endpoint(script_.listen, 0)};
    std::uint16_t port_ = acceptor_.local_endpoint().port();
    std::atomic<bool> accepted_{false};
    std::thread thread_;
};

} // namespace tav::test
