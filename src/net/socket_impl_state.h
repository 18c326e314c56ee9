// The Asio objects behind socket_impl (the same descriptor, resolver and peer endpoint as a
// server connection's). For the transport's own sources.
#pragma once

#include "core/log.h"
#include "net/async_socket_impl_state.h"
#include "net/socket_impl.h"
#include "net/socket_state.h"

#include <exception>

#include <boost/asio/ip/tcp.hpp>
#include <boost/format.hpp>

namespace tav {

// peer_endpoint is 0.0.0.0 port 0 while closed.
template <typename Protocol>
struct socket_impl<Protocol>::socket_state : async_socket_impl<Protocol>::socket_state
{
    using async_socket_impl<Protocol>::socket_state::socket_state;
};

// Writes the format (two %s: the exception's text, then the peer as address:port, an IPv6
// address in brackets) at error level. A failure to format is logged in its place.
template <typename Endpoint>
void log_socket_exception(const char* format, const std::exception& e, const Endpoint& peer)
{
    try {
        log_message(log_level::error, (boost::format(format) % e.what() % peer).str());
    } catch (const std::exception& failure) {
        log_exception(log_level::error, failure);
    }
}

} // namespace tav
