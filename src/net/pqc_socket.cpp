#include "net/pqc_socket.h"

namespace tav {

pqc_socket::pqc_socket(boost::asio::io_context& io) : tcp_async_socket(io) {}

pqc_socket::pqc_socket(const std::shared_ptr<entity>& owner) : tcp_async_socket(owner) {}

pqc_socket::~pqc_socket() = default;

} // namespace tav
