/*
 * Opens a connection and runs the initiating side of the key handshake on it. Each open_handshake
 * gives open a completion that starts handshake only when the connection was made; a failed open
 * goes straight to the caller's callback. handshake builds a request from the keys, sends it with
 * write_read and turns the verdict of accept_handshake_reply into the code that the callback
 * receives.
 */
#include "net/pqc_socket.h"

#include "net/async_socket_state.h"
#include "net/client_handshake.h"
#include "net/handshake_request.h"

#include <boost/asio/ip/tcp.hpp>

namespace tav {

namespace {

using boost::system::error_code;

} // namespace

pqc_socket::pqc_socket(boost::asio::io_context& io) : tcp_async_socket(io) {}

pqc_socket::pqc_socket(const std::shared_ptr<entity>& owner) : tcp_async_socket(owner) {}

pqc_socket::~pqc_socket() = default;

namespace {

// The completion of open: on success the handshake, whose outcome goes to the caller.
async_socket::error_callback then_handshake(pqc_socket& socket, const std::shared_ptr<entity>& keys,
                                            async_socket::error_callback callback)
{
    // The socket is captured by reference, so this completion does not keep it alive; the keys are
    // held through their shared pointer.
    return [&socket, keys, callback = std::move(callback)](const error_code& ec) {
        if (ec) {
            callback(ec);
            return;
        }
        // The callback is copied into handshake, not moved, because guarded still needs it if
        // starting the handshake throws.
        guarded([&] { socket.handshake(keys, callback); }, callback);
    };
}

} // namespace

void pqc_socket::open_handshake(const std::shared_ptr<entity>& keys, const endpoint_type& endpoint,
                                error_callback callback)
{
    open(endpoint, then_handshake(*this, keys, std::move(callback)));
}

void pqc_socket::open_handshake(const std::shared_ptr<entity>& keys, const boost::asio::ip::address& address,
                                std::uint16_t port, error_callback callback)
{
    open(endpoint_type(address, port), then_handshake(*this, keys, std::move(callback)));
}

void pqc_socket::open_handshake(const std::shared_ptr<entity>& keys, std::string_view host, std::uint16_t port,
                                error_callback callback)
{
    // open copies the text before it posts anything.
    open(host, port, then_handshake(*this, keys, std::move(callback)));
}

void pqc_socket::handshake(const std::shared_ptr<entity>& keys, error_callback callback)
{
    dispatch([this, keys, callback = std::move(callback)] {
        guarded(
            [&] {
                // Cleared before anything can fail, so the hash of an earlier responder does not
                // outlast the start of a new attempt.
                peer_hash.clear();
                auto request = make_handshake_request(keys);
                const std::string_view packet = request->data();
                // Unkeyed, both packets travel in clear; the request is held until the reply.
                write_read(packet.data(), packet.size(),
                           [this, keys, request, callback](const error_code& ec, std::string_view reply) {
                               // This completion runs apart from the outer guarded call, which
                               // cannot catch what is thrown here, so it needs a guard of its own.
                               guarded(
                                   [&] {
                                       if (ec) {
                                           callback(ec);
                                           return;
                                       }
                                       callback(handshake_failure_code(accept_handshake_reply(*this, reply, keys)));
                                   },
                                   callback);
                           });
            },
            callback);
    });
}

} // namespace tav
