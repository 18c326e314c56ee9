// The server's end of one client connection, handed to every command. It adds to the framed
// connection the key hash of the responder of an outbound handshake.
#pragma once

#include "net/tcp_async_socket.h"

#include <memory>
#include <string>

namespace tav {

class pqc_socket : public tcp_async_socket
{
public:
    explicit pqc_socket(boost::asio::io_context& io);
    explicit pqc_socket(const std::shared_ptr<entity>& owner);
    ~pqc_socket() override;

    // SHA-512 key hash of the server reached by the last outbound handshake; empty before.
    std::string peer_hash;
};

} // namespace tav
