// The idle connections to the push gateway, newest first, owned by the gateway component
// and built on its event loop. The gateway's address is set by the component's init before
// the pool is used. Any thread (the pool's lock guards it, and is never held while a socket
// opens or a callback runs); nothing throws but allocation.
#pragma once

#include "core/mutex_pool.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/system/error_code.hpp>

namespace boost::asio {
class io_context;
}

namespace tav {

class entity;
class handshake_socket;

class gateway_socket_pool : public mutex_pool<handshake_socket>
{
public:
    // Hears an open, handshaken socket and whether it was pooled (`reused`: it may have been
    // closed by the gateway while idle), or an empty pointer with what failed (the resolve,
    // the connect or the handshake) when none could be had.
    using socket_callback = std::function<void(const std::shared_ptr<handshake_socket>& socket,
                                               const boost::system::error_code& failure, bool reused)>;

    // Bounds every wait of a gateway connection, the handshake's and each exchange's; an
    // expired one closes the connection, so a silent gateway is a read error, not a hang.
    static constexpr std::chrono::seconds default_time_limit{15};

    explicit gateway_socket_pool(boost::asio::io_context& context) : context_(context) {}
    ~gateway_socket_pool() override;

    // An address to connect to.
    bool valid() const override { return !host.empty() && port != 0; }

    // The newest open socket, releasing the closed ones above it; otherwise a new socket on
    // the pool's loop, not yet open. Never empty.
    pointer pop() override;
    // An open socket goes to the callback at once, on the calling thread; otherwise a new
    // one is opened and handshaken with the keys' entity, and the callback hears it (or an
    // empty pointer) on completion. Returns the socket handed out or being opened, so the
    // caller can close it to end the attempt early. The pool keeps nothing it hands out.
    pointer pop(const std::shared_ptr<entity>& keys, socket_callback callback);
    // A new connection, opened and handshaken as pop does when the pool holds none.
    pointer open(const std::shared_ptr<entity>& keys, socket_callback callback);
    // Keeps only a socket that is still open, and only while fewer than max_size are kept:
    // one beyond that is closed, so idle connections never outnumber the limit. A kept
    // socket's deadline wait is ended: an idle connection holds no work on the loop.
    void push(pointer&& item) override;
    void push(const pointer& item) override;

    // The loop on which new connections are made.
    boost::asio::io_context& get_context() const { return context_; }
    // "host:port" (an IPv6 address in brackets), for the lines that name the gateway.
    std::string address_text() const;

    std::string host;
    std::uint16_t port = 0;
    std::chrono::seconds time_limit = default_time_limit;
    std::size_t max_size = SIZE_MAX;

private:
    // A new socket on the pool's loop, not yet open.
    pointer make_socket() const;
    // Opens and handshakes the new socket; the callback hears the outcome.
    void open_socket(const pointer& socket, const std::shared_ptr<entity>& keys, socket_callback callback);

    boost::asio::io_context& context_;
};

} // namespace tav
