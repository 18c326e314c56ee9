// A push gateway in the test process: a loopback listener with its own keys that answers
// the system's server handshake on every connection, then opens each sealed push, records
// it and answers what the script makes of it (a whole reply frame, sealed on the way out),
// or stays silent. It may instead close each connection once its reply is written (as a
// gateway that closes idle connections does), or close each one as it accepts it (a
// handshake that fails). Runs on its own thread; the destructor closes everything and joins.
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

    enum class closing
    {
        never,
        after_reply,
        at_accept,
    };

    // Without keep_requests only the count is kept (for long runs).
    explicit gateway_stand_in(script_type script, bool keep_requests = true, closing close = closing::never)
        : script_(std::move(script)), keep_(keep_requests), close_(close)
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
    // Connections the stand-in closed itself.
    std::size_t closed() const { return closed_; }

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
            if (close_ == closing::at_accept)
                close(link);
            else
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
        {
            // Counted under the lock it is kept under: a test that has seen the request among
            // requests() then reads a count that holds it, and waits for no request seen before.
            std::lock_guard hold(lock_);
            if (keep_)
                requests_.push_back(request);
            ++count_;
        }
        if (const auto reply = script_(request))
            write(link, link->cipher->encrypt(std::string_view(*reply)), true);
        else
            read(link);
    }

    // A reply to a push ends the connection when the script asks for that; a handshake's never.
    void write(const std::shared_ptr<connection>& link, const std::string& payload, bool reply = false)
    {
        auto bytes = std::make_shared<std::string>(frame(payload));
        boost::asio::async_write(*link->peer, boost::asio::buffer(*bytes),
                                 [this, link, bytes, reply](const error_code& ec, std::size_t) {
                                     if (ec)
                                         return;
                                     if (reply && close_ == closing::after_reply)
                                         close(link);
                                     else
                                         read(link);
                                 });
    }

    void close(const std::shared_ptr<connection>& link)
    {
        error_code ignored;
        link->peer->shutdown(tcp::socket::shutdown_both, ignored);
        link->peer->close(ignored);
        ++closed_;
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
    std::atomic<std::size_t> closed_{0};
    bool keep_ = true;
    closing close_ = closing::never;
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<fcm_add_request>> requests_;
    std::thread thread_;
};

} // namespace tav::test
