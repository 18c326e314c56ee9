// The port the tests give a server they start: outside the ephemeral range, where no client
// socket of a test running beside it can take the number, and free for both of the server's
// sockets, bound as the server binds them.
#include "net/free_port.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/ip/v6_only.hpp>

#include <fstream>

namespace tav::test {
namespace {

TEST(free_port, lies_outside_the_ephemeral_range_and_binds_for_tcp_and_udp)
{
    unsigned low = 0;
    unsigned high = 0;
    ASSERT_TRUE(std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high);
    if (low <= 10000 && high >= 65535)
        GTEST_SKIP() << "the ephemeral range covers every port the helper may pick";
    boost::asio::io_context io;
    for (int pick = 0; pick < 20; ++pick) {
        const std::uint16_t port = free_port();
        SCOPED_TRACE(port);
        EXPECT_TRUE(port < low || port > high);
        EXPECT_GE(port, 10000);
        boost::system::error_code error;
        boost::asio::ip::tcp::acceptor listener(io, boost::asio::ip::tcp::v6());
        listener.set_option(boost::asio::ip::v6_only(false));
        listener.bind({boost::asio::ip::address_v6::any(), port}, error);
        EXPECT_FALSE(error) << error.message();
        boost::asio::ip::udp::socket datagrams(io, boost::asio::ip::udp::v6());
        datagrams.set_option(boost::asio::ip::v6_only(false));
        datagrams.bind({boost::asio::ip::address_v6::any(), port}, error);
        EXPECT_FALSE(error) << error.message();
    }
}

} // namespace
} // namespace tav::test
