// One client of the server for the load programs: the project's own handshake_socket with
// its own Dilithium5, Ed25519 and Kyber-1024 keys and its own event loop thread. Each call
// blocks until the server has answered; a socket failure throws. Without a handshake it
// exchanges frames in clear with the echo server the same way.
#pragma once

#include "core/shared_entity.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/kyber_component.h"
#include "message/data_factory.h"
#include "message/data_response.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "net/handshake_socket.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace tav::bench {

class load_client
{
public:
    load_client() : guard_(io_.get_executor()), thread_([this] { io_.run(); })
    {
        keys_ = std::make_shared<shared_entity>();
        keys_->add<dilithium_component>()->generate();
        keys_->add<ed25519_component>()->generate();
        keys_->add<kyber_component>()->generate();
    }
    ~load_client()
    {
        close();
        guard_.reset();
        io_.stop();
        thread_.join();
    }
    load_client(const load_client&) = delete;
    load_client& operator=(const load_client&) = delete;

    // A fresh connection and a whole handshake; the previous connection is closed first.
    void connect_and_handshake(std::uint16_t port)
    {
        close();
        socket_ = std::make_shared<handshake_socket>(io_);
        if (!socket_->open("127.0.0.1", port))
            throw std::runtime_error("connect");
        socket_->handshake(keys_);
    }

    // How long each wait of the connection may take from now on; zero for no limit.
    void set_time_limit(std::chrono::seconds limit) { socket_->time_limit = limit; }

    // A fresh connection without a handshake: its frames travel in clear (the echo server).
    void connect(std::uint16_t port)
    {
        close();
        socket_ = std::make_shared<handshake_socket>(io_);
        if (!socket_->open("127.0.0.1", port))
            throw std::runtime_error("connect");
    }

    // One frame's round trip in clear; true when the answer has `answer_size` bytes.
    bool echo(std::string_view request, std::size_t answer_size)
    {
        return socket_->write_read(request).size() == answer_size;
    }

    // One ping round trip on the session; false when the server refused it.
    bool ping()
    {
        server_ping_request request;
        request.id = 1;
        return exchange(request);
    }

    // One request's round trip; false unless a response of status 0 came back.
    bool exchange(const data& request)
    {
        const auto reply = socket_->write_read(request.serialize());
        const auto response = std::dynamic_pointer_cast<data_response>(make_data(reply));
        return response && response->status == data_status::none;
    }

    void close()
    {
        if (socket_)
            socket_->close();
        socket_.reset();
    }

private:
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
    std::thread thread_;
    std::shared_ptr<shared_entity> keys_;
    std::shared_ptr<handshake_socket> socket_;
};

} // namespace tav::bench
