// A push gateway in the test process: a loopback listener with its own keys that answers
// the system's server handshake on every connection, then opens each sealed push, records
// it and answers what the script makes of it (a whole reply frame, sealed on the way out),
// or stays silent. Runs on its own thread; the destructor closes everything and joins.
#pragma once

#include "net/responder.h"

#include "crypto/aes_gcm.h"
#include "message/data_factory.h"
#include "message/fcm/fcm_add_request.h"
#include "message/fcm/fcm_add_response.h"

#include <boost/asio/post.hpp>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tav::test {

class gateway_stand_in
{
public:
    // The reply frame for a push; nullopt for silence on that connection.
    using script_type = std::function<std::optional<std::string>(const std::shared_ptr<fcm_add_request>&)>;

    // Without keep_requests only the count is kept (for long runs).
    explicit gateway_stand_in(script_type script, bool keep_requests = true)
        : script_(std::move(script)), keep_(keep_requests)
    {
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~gateway_stand_in()
    {
        boost::asio::post(io_, [this] {
            error_code ignored;
            acceptor_.close(ignored);
            for (const auto& peer : peers_)
                peer->close(ignored);
        });
        guard_.reset();
        thread_.join();
    }

    std::uint16_t port() const { return port_; }
    std::string key_hash() const { return keys_.key_hash(); }
    std::size_t handshakes() const { return handshakes_; }
    std::size_t connections() const { return connections_; }
    std::vector<std::shared_ptr<fcm_add_request>> requests() const
    {
        std::lock_guard hold(lock_);
        return requests_;
    }
    std::size_t request_count() const { return count_; }

    // The honest answer: status 0 and the given dead tokens.
    static std::string reply(const std::shared_ptr<fcm_add_request>& request, std::set<std::string> tokens = {},
                             std::uint8_t status = 0)
    {
        auto response = std::make_shared<fcm_add_response>(request);
        response->tokens = std::move(tokens);
        response->status = static_cast<data_status>(status);
        return response->serialize();
    }

private:
    struct connection
    {
        explicit connection(boost::asio::io_context& io) : peer(std::make_shared<tcp::socket>(io)) {}
        std::shared_ptr<tcp::socket> peer;
        std::string header = std::string(4, '\0');
        std::string payload;
        std::optional<aes_gcm> cipher;
    };

    void accept()
    {
        auto link = std::make_shared<connection>(io_);
        acceptor_.async_accept(*link->peer, [this, link](const error_code& ec) {
            if (ec)
                return;
            peers_.push_back(link->peer);
            ++connections_;
            read(link);
            accept();
        });
    }

    void read(const std::shared_ptr<connection>& link)
    {
        boost::asio::async_read(*link->peer, boost::asio::buffer(link->header), [this, link](const error_code& ec, std::size_t) {
            if (ec)
                return;
            link->payload.assign(tcp_message_header::parse(link->header.data(), 4), '\0');
            boost::asio::async_read(*link->peer, boost::asio::buffer(link->payload),
                                    [this, link](const error_code& read_ec, std::size_t) {
                                        if (!read_ec)
                                            answer(link);
                                    });
        });
    }

    void answer(const std::shared_ptr<connection>& link)
    {
        if (!link->cipher) {
            std::string secret;
            std::string client_hash;
            const std::string response = answer_handshake(keys_, "\x01\x02\x03\x04", link->payload, secret, client_hash);
            link->cipher.emplace(secret);
            ++handshakes_;
            write(link, response);
            return;
        }
        const auto request = std::dynamic_pointer_cast<fcm_add_request>(make_data(link->cipher->decrypt(std::string_view(link->payload))));
        EXPECT_TRUE(request) << "a push frame";
        if (!request)
            return;
        if (keep_) {
            std::lock_guard hold(lock_);
            requests_.push_back(request);
        }
        ++count_;
        if (const auto reply = script_(request))
            write(link, link->cipher->encrypt(std::string_view(*reply)));
        else
            read(link);
    }

    void write(const std::shared_ptr<connection>& link, const std::string& payload)
    {
        auto bytes = std::make_shared<std::string>(frame(payload));
        boost::asio::async_write(*link->peer, boost::asio::buffer(*bytes), [this, link, bytes](const error_code& ec, std::size_t) {
            if (!ec)
                read(link);
        });
    }

    script_type script_;
    server_keys keys_;
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_{io_.get_executor()};
    tcp::acceptor acceptor_{io_, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0)};
    std::uint16_t port_ = acceptor_.local_endpoint().port();
    std::vector<std::shared_ptr<tcp::socket>> peers_;
    std::atomic<std::size_t> handshakes_{0};
    std::atomic<std::size_t> connections_{0};
    std::atomic<std::size_t> count_{0};
    bool keep_ = true;
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<fcm_add_request>> requests_;
    std::thread thread_;
};

} // namespace tav::test
