// A plain echo server for the load program to compare the server's request path with: the
// framing and threading of the server's TCP machine (one event loop on `--threads` threads,
// accepts on one strand, each connection a pqc_socket on its own strand with one read in
// flight and the same frame header, step timer and limits) with nothing behind it. Unkeyed,
// the socket reads and writes frames in clear. Each frame goes back with one byte more, as
// a ping's answer on the wire is one byte longer than its request. Runs until SIGTERM.
//
//   echo_server --port P [--threads N]
#include "core/loop_strand.h"
#include "net/async_socket_impl_state.h"
#include "net/pqc_socket.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tav;
using boost::system::error_code;

// The server's limit on one step of a frame while a request is served.
constexpr std::chrono::nanoseconds serve_time_limit = std::chrono::seconds(5);

class echo_server : public std::enable_shared_from_this<echo_server>
{
public:
    echo_server(boost::asio::io_context& io, std::uint16_t port)
        : io_(io), strand_(boost::asio::make_strand(io)), acceptor_(io)
    {
        const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v6::any(), port);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(boost::asio::socket_base::reuse_address(true));
        acceptor_.set_option(boost::asio::ip::v6_only(false));
        acceptor_.bind(endpoint);
        acceptor_.listen(4096);
    }

    void accept()
    {
        auto socket = std::make_shared<pqc_socket>(io_);
        acceptor_.async_accept(socket->get_socket_state().stream_socket,
                               boost::asio::bind_executor(strand_, [self = shared_from_this(), socket](error_code ec) {
                                   if (ec == boost::asio::error::operation_aborted || !self->acceptor_.is_open())
                                       return;
                                   if (!ec) {
                                       socket->accept();
                                       read(socket);
                                   }
                                   self->accept();
                               }));
    }

    void close()
    {
        boost::asio::post(strand_, [self = shared_from_this()] {
            error_code ignored;
            self->acceptor_.close(ignored);
        });
    }

private:
    static void read(const std::shared_ptr<pqc_socket>& socket)
    {
        socket->time_limit = std::chrono::nanoseconds::zero();
        socket->read([socket](const error_code& ec, std::string_view payload) {
            if (ec || payload.empty()) {
                socket->close();
                return;
            }
            socket->time_limit = serve_time_limit;
            auto answer = std::make_shared<std::string>(payload);
            answer->push_back('\0');
            socket->write(answer, [socket](const error_code& written, std::size_t) {
                if (written) {
                    socket->close();
                    return;
                }
                read(socket);
            });
        });
    }

    boost::asio::io_context& io_;
    loop_strand strand_;
    boost::asio::ip::tcp::acceptor acceptor_;
};

int run(int argc, char** argv)
{
    std::uint16_t port = 0;
    unsigned threads = std::thread::hardware_concurrency();
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--port")
            port = static_cast<std::uint16_t>(std::stoi(argv[i + 1]));
        else if (name == "--threads")
            threads = static_cast<unsigned>(std::stoi(argv[i + 1]));
        else
            throw std::invalid_argument("unknown option " + name);
    }
    if (port == 0 || argc % 2 == 0)
        throw std::invalid_argument("usage: echo_server --port P [--threads N]");

    boost::asio::io_context io;
    auto guard = boost::asio::make_work_guard(io);
    const auto server = std::make_shared<echo_server>(io, port);
    server->accept();
    boost::asio::signal_set signals(io, SIGTERM, SIGINT);
    signals.async_wait([&](const error_code&, int) {
        server->close();
        // Open connections end with the loop.
        io.stop();
    });
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::max(threads, 1U); ++i)
        workers.emplace_back([&io] { io.run(); });
    for (auto& worker : workers)
        worker.join();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "echo_server: %s\n", e.what());
        return 2;
    }
}
