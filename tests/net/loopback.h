// A server connection on a real event loop with worker threads, accepted from a blocking
// client socket on the loopback interface. Waits are futures with a generous deadline.
#pragma once

#include "net/async_socket_impl_state.h"
#include "net/pqc_socket.h"
#include "net/tcp_message_header.h"

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <poll.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tav::test {

using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

inline constexpr auto patience = std::chrono::seconds(20);

struct read_result
{
    error_code ec;
    std::string payload;
};

struct write_result
{
    error_code ec;
    std::size_t count = 0;
};

// Waits for a future; a missing answer fails the test instead of hanging it.
template <typename T>
T wait(std::future<T>& future)
{
    if (future.wait_for(patience) != std::future_status::ready) {
        ADD_FAILURE() << "no completion";
        return T{};
    }
    return future.get();
}

// Takes the connection a client opened, or fails the test once the patience is spent: a
// client that reached another address (a name that resolves elsewhere) never comes, and a
// plain accept would wait for it forever.
inline bool accept_within(tcp::acceptor& acceptor, tcp::socket& peer)
{
    pollfd pending{acceptor.native_handle(), POLLIN, 0};
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(patience);
    if (::poll(&pending, 1, static_cast<int>(limit.count())) != 1) {
        ADD_FAILURE() << "no connection came";
        return false;
    }
    acceptor.accept(peer);
    return true;
}

// The owner's side of an operation: the callback holds the connection until it has run,
// as the server's machines do.
inline std::future<read_result> start_read(const std::shared_ptr<pqc_socket>& socket)
{
    auto promise = std::make_shared<std::promise<read_result>>();
    auto future = promise->get_future();
    socket->read([socket, promise](const error_code& ec, std::string_view payload) {
        promise->set_value({ec, std::string(payload)});
    });
    return future;
}

inline std::future<write_result> start_write(const std::shared_ptr<pqc_socket>& socket,
                                             const std::shared_ptr<std::string>& message)
{
    auto promise = std::make_shared<std::promise<write_result>>();
    auto future = promise->get_future();
    socket->write(message, [socket, promise](const error_code& ec, std::size_t count) {
        promise->set_value({ec, count});
    });
    return future;
}

inline std::string frame(std::string_view payload)
{
    return tcp_message_header::to_string(static_cast<std::uint32_t>(payload.size())) + std::string(payload);
}

// The peer's side: one whole frame's payload, blocking.
inline std::string receive_frame(tcp::socket& peer)
{
    std::string header(4, '\0');
    boost::asio::read(peer, boost::asio::buffer(header));
    std::string payload(tcp_message_header::parse(header.data(), 4), '\0');
    boost::asio::read(peer, boost::asio::buffer(payload));
    return payload;
}

// An event loop run by three worker threads until it runs out of work.
class event_loop
{
public:
    event_loop()
    {
        for (int i = 0; i < 3; ++i)
            workers_.emplace_back([this] { io.run(); });
    }
    ~event_loop() { join(); }

    // Lets the loop end once nothing is pending, and waits for that.
    void join()
    {
        guard_.reset();
        for (auto& worker : workers_)
            if (worker.joinable())
                worker.join();
    }

    boost::asio::io_context io;

private:
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_{io.get_executor()};
    std::vector<std::thread> workers_;
};

class loopback : public ::testing::Test
{
protected:
    void SetUp() override
    {
        acceptor_.emplace(io, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
        connect();
    }

    // A new connection in place of the current one, which the client closes.
    void reconnect()
    {
        error_code ignored;
        client.close(ignored);
        connect();
    }

    void TearDown() override
    {
        // Whatever is still pending ends with the client's close; then nothing may keep the
        // connection alive and the loop runs out of work.
        error_code ignored;
        client.close(ignored);
        std::weak_ptr<pqc_socket> weak = socket;
        socket.reset();
        acceptor_.reset();
        loop_.join();
        EXPECT_TRUE(weak.expired()) << "the connection outlived its owners";
    }

    // The client's side: whole frames, blocking.
    void send(std::string_view bytes) { boost::asio::write(client, boost::asio::buffer(bytes.data(), bytes.size())); }

    std::string receive_frame() { return test::receive_frame(client); }

    event_loop loop_;
    boost::asio::io_context& io = loop_.io;
    std::shared_ptr<pqc_socket> socket;
    boost::asio::io_context client_io;
    tcp::socket client{client_io};

private:
    void connect()
    {
        socket = std::make_shared<pqc_socket>(io);
        client.connect(acceptor_->local_endpoint());
        acceptor_->accept(socket->get_socket_state().stream_socket);
    }

    std::optional<tcp::acceptor> acceptor_;
};

} // namespace tav::test
