// The Asio objects behind socket (the same executor, strand and timer as a server
// connection), kept out of its header. For the transport's own sources.
#pragma once

#include "net/async_socket_state.h"
#include "net/socket.h"

namespace tav {

struct socket::state : async_socket::state
{
    using async_socket::state::state;
};

} // namespace tav
