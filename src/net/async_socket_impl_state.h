// The Asio objects behind async_socket_impl: the socket the acceptor accepts into, the
// resolver and the cached peer endpoint. For the transport's own sources and the server
// machines.
#pragma once

#include "net/async_socket_impl.h"
#include "net/async_socket_state.h"

#include <boost/asio/ip/tcp.hpp>

namespace tav {

template <typename Protocol>
struct async_socket_impl<Protocol>::socket_state
{
    explicit socket_state(boost::asio::io_context& io) : stream_socket(io), resolver(io) {}

    typename Protocol::socket stream_socket;
    typename Protocol::resolver resolver;
    typename Protocol::endpoint peer_endpoint;
};

} // namespace tav
