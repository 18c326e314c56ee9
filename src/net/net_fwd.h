// Forward declarations of the transport classes, for headers that only pass them around.
#pragma once

#include <memory>

namespace boost::asio {
class io_context;
namespace ip {
class address;
class tcp;
template <typename InternetProtocol>
class basic_endpoint;
template <typename InternetProtocol>
class basic_resolver_results;
} // namespace ip
} // namespace boost::asio

namespace tav {

class async_socket;
class tcp_async_socket;
class pqc_socket;
class socket_session;

using async_socket_ptr = std::shared_ptr<async_socket>;
using tcp_async_socket_ptr = std::shared_ptr<tcp_async_socket>;
using pqc_socket_ptr = std::shared_ptr<pqc_socket>;
using socket_session_ptr = std::shared_ptr<socket_session>;

} // namespace tav
