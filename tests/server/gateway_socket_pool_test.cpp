// The gateway's pool of idle connections, with real loopback connections: newest first,
// closed ones weeded out when reached and never taken back, none kept beyond the limit.
#include "server/gateway_socket_pool.h"

#include "core/eventually.h"
#include "net/handshake_socket.h"
#include "net/loopback.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(gateway_socket_pool, hands_out_the_newest_open_socket_and_keeps_no_closed_one)
{
    test::event_loop loop;
    // Port 0 lets the system pick a free port, which is read back below for the clients to connect
    // to.
    test::tcp::acceptor acceptor(loop.io, test::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    const auto port = acceptor.local_endpoint().port();
    gateway_socket_pool pool(loop.io);

    std::vector<std::shared_ptr<handshake_socket>> sockets;
    // Holds the accepted ends for the whole test: a destroyed socket closes, which would end its
    // connection from the far side.
    std::vector<test::tcp::socket> peers;
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(std::make_shared<handshake_socket>(loop.io));
        ASSERT_TRUE(sockets.back()->open("127.0.0.1", port));
        peers.push_back(acceptor.accept());
        pool.push(sockets.back());
    }
    ASSERT_EQ(pool.size(), 3u);

    // Front to back: closed, open, closed.
    sockets[0]->close();
    sockets[2]->close();
    // The pop below must find both already closed, so the test waits for that instead of assuming
    // close() takes effect at once.
    ASSERT_TRUE(test::eventually([&] { return sockets[0]->is_closed() && sockets[2]->is_closed(); }));
    // Taking from the back, pop drops sockets[2] and returns sockets[1]; sockets[0] is never
    // looked at, so 3 - 2 = 1 remains.
    EXPECT_EQ(pool.pop(), sockets[1]);
    EXPECT_EQ(pool.size(), 1u) << "the front one waits until it is reached";

    pool.push(sockets[2]);
    EXPECT_EQ(pool.size(), 1u) << "a closed socket is not taken back";

    pool.push(sockets[1]);
    EXPECT_EQ(pool.pop(), sockets[1]);
    // Only the closed sockets[0] is left, so this pop discards it and runs out of pooled sockets.
    const auto fresh = pool.pop();
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->is_closed()) << "an empty pool makes a new socket, not yet open";
    EXPECT_EQ(fresh->time_limit, gateway_socket_pool::default_time_limit);
    EXPECT_TRUE(pool.empty());
    for (auto& socket : sockets)
        socket->close();
}

TEST(gateway_socket_pool, keeps_no_more_than_its_limit_and_closes_the_rest)
{
    test::event_loop loop;
    test::tcp::acceptor acceptor(loop.io, test::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    gateway_socket_pool pool(loop.io);
    // With room for two, the third push in the loop below is the first to exceed the limit.
    pool.max_size = 2;
    std::vector<std::shared_ptr<handshake_socket>> sockets;
    std::vector<test::tcp::socket> peers;
    for (int i = 0; i < 3; ++i) {
        sockets.push_back(std::make_shared<handshake_socket>(loop.io));
        ASSERT_TRUE(sockets.back()->open("127.0.0.1", acceptor.local_endpoint().port()));
        peers.push_back(acceptor.accept());
        pool.push(sockets.back());
    }
    EXPECT_EQ(pool.size(), 2u);
    // The vector still owns this socket, so it is the pool that closes it, not the loss of its
    // last reference.
    EXPECT_TRUE(test::eventually([&] { return sockets[2]->is_closed(); })) << "its descriptor is not kept either";
    EXPECT_TRUE(sockets[0]->is_open() && sockets[1]->is_open());
    for (auto& socket : sockets)
        socket->close();
}

} // namespace
} // namespace tav
