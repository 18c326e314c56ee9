/*
 * Joins address and port with a colon, bracketing IPv6 because its own colons would run into the
 * port's; the socket overload delegates to the other.
 */
#include "net/endpoint_text.h"

#include "net/async_socket.h"

#include <boost/asio/ip/address.hpp>

#include <string>

namespace tav {

std::string endpoint_text(const boost::asio::ip::address& address, std::uint16_t port)
{
    std::string text = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    return text + ":" + std::to_string(port);
}

std::string endpoint_text(const async_socket& socket)
{
    return endpoint_text(socket.address(), socket.port());
}

} // namespace tav
