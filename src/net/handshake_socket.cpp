/*
 * Runs the client's side of the key exchange over TCP, either blocking or through callbacks. Both
 * forms build a request, exchange it for one reply and let accept_handshake_reply judge that reply
 * against the same keys. The asynchronous open chains connect, handshake_connected and
 * async_handshake, and a failed connect ends the chain at once. Each pending step holds a shared
 * pointer to the socket, so it outlives its own callbacks.
 */
#include "net/handshake_socket.h"

#include "core/log.h"
#include "net/handshake_request.h"

#include <boost/asio/ip/tcp.hpp>

namespace tav {

namespace {

using boost::system::error_code;

} // namespace

handshake_socket::handshake_socket(boost::asio::io_context& io) : tcp_socket(io) {}

handshake_socket::handshake_socket(const std::shared_ptr<entity>& owner) : tcp_socket(owner) {}

handshake_socket::~handshake_socket() = default;

std::shared_ptr<handshake_socket> handshake_socket::shared_self()
{
    return std::static_pointer_cast<handshake_socket>(shared_from_this());
}

void handshake_socket::async_open(const std::shared_ptr<entity>& keys, std::string_view host, std::uint16_t port,
                                  error_callback callback)
{
    // Captured beside this so the socket stays alive until the connect completes, even if the
    // caller drops its pointer.
    auto self = shared_self();
    tcp_socket::async_open(host, port, [this, self, keys, callback = std::move(callback)](const error_code& ec) {
        handshake_connected(ec, keys, callback);
    });
}

void handshake_socket::async_open(const std::shared_ptr<entity>& keys, const boost::asio::ip::address& address,
                                  std::uint16_t port, error_callback callback)
{
    async_open(keys, endpoint_type(address, port), std::move(callback));
}

void handshake_socket::async_open(const std::shared_ptr<entity>& keys, const endpoint_type& endpoint,
                                  error_callback callback)
{
    auto self = shared_self();
    async_connect(endpoint, [this, self, keys, callback = std::move(callback)](const error_code& ec) {
        handshake_connected(ec, keys, callback);
    });
}

void handshake_socket::handshake_connected(const error_code& ec, const std::shared_ptr<entity>& keys,
                                           const error_callback& callback)
{
    if (ec) {
        callback(ec);
        return;
    }
    // The caller's callback is the end of the chain: what it throws has nowhere else to go.
    const auto last_resort = [callback](const std::exception& e) {
        log_exception(log_level::fatal, e);
        callback(socket_error::exception);
    };
    // This runs inside the connect's completion, so a throw while building the request could not
    // reach whoever called async_open; it becomes a callback instead.
    try {
        async_handshake(keys, [callback, last_resort](const error_code& result) {
            // The lambda runs after the outer try has been left, so it needs a handler of its own.
            try {
                callback(result);
            } catch (const std::exception& e) {
                last_resort(e);
            }
        });
    } catch (const std::exception& e) {
        last_resort(e);
    }
}

void handshake_socket::async_handshake(const std::shared_ptr<entity>& keys, error_callback callback)
{
    // Cleared before the request is built, so even a throw there cannot leave the previous
    // server's hash in place.
    peer_hash.clear();
    auto self = shared_self();
    auto request = make_handshake_request(keys);
    // Only a view: the bytes belong to request, which is why the lambda captures it.
    const std::string_view packet = request->data();
    // Unkeyed, both packets travel in clear; the request is held until the reply is in.
    async_write_read(packet.data(), packet.size(),
                     [this, self, keys, request, callback = std::move(callback)](const error_code& ec,
                                                                                 std::string_view reply) {
                         try {
                             if (ec)
                                 callback(ec);
                             else
                                 callback(handshake_failure_code(accept_handshake_reply(*this, reply, keys)));
                         } catch (const std::exception& e) {
                             log_exception(log_level::error, e);
                             callback(socket_error::exception);
                         }
                     });
}

std::string handshake_socket::handshake(const std::shared_ptr<entity>& keys)
{
    const auto request = make_handshake_request(keys);
    const std::string_view reply = write_read(request->data());
    // The reply goes along because an error packet carries its own code, which the blocking form
    // throws; the asynchronous form reports such a reply as Invalid Size.
    throw_handshake_failure(accept_handshake_reply(*this, reply, keys), reply);
    return peer_hash;
}

} // namespace tav
