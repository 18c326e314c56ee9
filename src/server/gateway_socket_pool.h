// The idle connections to the push gateway, newest first, owned by the gateway component
// and built on its event loop. The gateway's address is set by the component's init before
// the pool is used. Any thread (the pool's lock guards it); nothing throws but allocation.
#pragma once

#include "core/mutex_pool.h"

#include <cstdint>
#include <string>

namespace boost::asio {
class io_context;
}

namespace tav {

class handshake_socket;

class gateway_socket_pool : public mutex_pool<handshake_socket>
{
public:
    explicit gateway_socket_pool(boost::asio::io_context& context) : context_(context) {}

    // An address to connect to.
    bool valid() const override { return !host.empty() && port != 0; }

    // The loop on which new connections are made.
    boost::asio::io_context& get_context() const { return context_; }

    std::string host;
    std::uint16_t port = 0;

private:
    boost::asio::io_context& context_;
};

} // namespace tav
