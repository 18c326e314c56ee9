// The text by which log lines and the console name a peer: "address:port", an IPv6 address
// in square brackets.
#pragma once

#include "net/net_fwd.h"

#include <cstdint>
#include <string>

namespace tav {

std::string endpoint_text(const boost::asio::ip::address& address, std::uint16_t port);
// The connection's cached peer (0.0.0.0:0 once closed).
std::string endpoint_text(const async_socket& socket);

} // namespace tav
