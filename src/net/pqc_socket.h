// The server's end of one client connection, handed to every command. It can also open a
// connection itself and run the initiating side of the handshake on it (open_handshake),
// after which it holds the responder's key hash, the session id and the session key.
#pragma once

#include "net/tcp_async_socket.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class pqc_socket : public tcp_async_socket
{
public:
    explicit pqc_socket(boost::asio::io_context& io);
    explicit pqc_socket(const std::shared_ptr<entity>& owner);
    ~pqc_socket() override;

    // open, then handshake. The caller keeps the connection alive until its callback has
    // run. The host text is copied before anything is posted. A callback that throws is
    // called once more, with the thrown code or Exception.
    void open_handshake(const std::shared_ptr<entity>& keys, const endpoint_type& endpoint, error_callback callback);
    void open_handshake(const std::shared_ptr<entity>& keys, const boost::asio::ip::address& address,
                        std::uint16_t port, error_callback callback);
    void open_handshake(const std::shared_ptr<entity>& keys, std::string_view host, std::uint16_t port,
                        error_callback callback);

    // Sends a request signed with the entity's own dilithium, ed25519 and kyber components
    // and checks the reply, on the strand. Outcomes: success; the write's or read's code
    // (a time-out included); Invalid Size (15) for a reply under 28 bytes; Invalid Response
    // (12) for one of the wrong length; Invalid Signature (14) for a signature that does not
    // verify or a responder other than expected_hash; Invalid Decryption (6) when no secret
    // comes out (no key is set then); a system error's code; Exception (2) for anything else
    // thrown (a missing or wrongly sized key). Nothing is logged.
    void handshake(const std::shared_ptr<entity>& keys, error_callback callback);

    // SHA-512 key hash of the server reached by the last outbound handshake; empty before.
    std::string peer_hash;
    // When not empty, only a responder with this key hash is accepted.
    std::string expected_hash;
};

} // namespace tav
