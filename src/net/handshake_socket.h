// A client connection that opens with the system's handshake: it sends a request signed with
// the keys of an entity (its own dilithium, ed25519 and kyber components), checks the
// server's response and keeps the session id, the session key and the server's key hash.
// From then on every frame it writes or reads is sealed with that key. Made with
// make_shared; one handshake at a time, and the owner leaves the socket alone until the
// callback has run. A failed handshake leaves the connection open and unkeyed.
//
// Asynchronous outcomes: success; the lower layer's code for a failed connect, write or
// read; Invalid Size (15) for a reply under 28 bytes (the server refused the request with
// an error packet); Invalid Response (12) for a reply of the wrong length; Invalid Signature
// (14) for a signature that does not verify or a server other than expected_hash; Invalid
// Decryption (6) when no secret comes out of the reply (no usable Kyber key); Exception (2)
// for an exception while checking the reply (logged).
#pragma once

#include "net/client_handshake.h"
#include "net/tcp_socket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class handshake_socket : public tcp_socket
{
public:
    explicit handshake_socket(boost::asio::io_context& io);
    // On the event loop of the entity's own context component.
    explicit handshake_socket(const std::shared_ptr<entity>& owner);
    ~handshake_socket() override;

    using tcp_socket::async_open;

    // Connects (resolving a name under the deadline), then runs async_handshake. The host
    // text is copied at once. A callback that throws is logged as fatal and called once
    // more with Exception; so is an exception while starting the handshake (a missing or
    // wrongly sized key). Throws std::bad_weak_ptr at once without a shared owner.
    void async_open(const std::shared_ptr<entity>& keys, std::string_view host, std::uint16_t port,
                    error_callback callback);
    void async_open(const std::shared_ptr<entity>& keys, const boost::asio::ip::address& address,
                    std::uint16_t port, error_callback callback);
    void async_open(const std::shared_ptr<entity>& keys, const endpoint_type& endpoint, error_callback callback);

    // Runs the handshake on an open connection. Throws, before anything is sent, what
    // building the request throws (see make_handshake_request).
    void async_handshake(const std::shared_ptr<entity>& keys, error_callback callback);

    // The blocking form; returns the server's key hash. Throws handshake_exception ("NUll
    // handshake response", "Invalid handshake response", "Invalid handshake dilithium
    // verification", "Invalid handshake ed25519 verification", "Invalid handshake peer hash",
    // "Invalid handshake kyber decapsulation"), socket_error_exception with the code of an
    // error packet, and what the blocking write and read throw.
    std::string handshake(const std::shared_ptr<entity>& keys);

    // The server's key hash (64 bytes) from the last handshake; emptied when an
    // asynchronous one starts.
    std::string peer_hash;
    // When not empty, only a server with this key hash is accepted.
    std::string expected_hash;

private:
    std::shared_ptr<handshake_socket> shared_self();
    // Runs the handshake once connected; the caller's callback hears every outcome.
    void handshake_connected(const boost::system::error_code& ec, const std::shared_ptr<entity>& keys,
                             const error_callback& callback);
};

} // namespace tav
