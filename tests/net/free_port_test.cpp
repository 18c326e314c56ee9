// The port the tests give a server they start: outside the ephemeral range where it can be,
// where no client socket of a test running beside it can take the number, else inside it; free
// for both of the server's sockets, bound as the server binds them; and never the port another
// process picked, so that servers started at once never meet.
#include "net/free_port.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/ip/v6_only.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>

#include <fstream>
#include <set>
#include <vector>

namespace tav::test {
namespace {

// Whether a pick could take the port now: nobody claims it and both sockets bind it.
bool open_now(std::uint16_t port)
{
    const int claimed = free_port_detail::claim(port);
    if (claimed < 0)
        return false;
    const bool free = free_port_detail::binds(SOCK_STREAM, port) && free_port_detail::binds(SOCK_DGRAM, port);
    ::close(claimed);
    return free;
}

// A range that leaves one port outside it, free now, where every pick looks first.
std::pair<unsigned, unsigned> narrow_range()
{
    if (open_now(10000))
        return {10001, 65535};
    return {10000, 65534};
}

TEST(free_port, lies_outside_the_ephemeral_range_and_binds_for_tcp_and_udp)
{
    unsigned system_low = 0;
    unsigned system_high = 0;
    ASSERT_TRUE(std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> system_low >> system_high);
    const struct
    {
        const char* name;
        unsigned low;
        unsigned high;
    } cases[] = {
        {"the system's range", system_low, system_high},
        {"the usual range", 32768, 60999},
        // More picks than ports outside the range: the rest lie inside it, each another.
        {"one port below the range", 10001, 65535},
        {"one port above the range", 10000, 65534},
        {"no port outside the range", 10000, 65535},
        {"a range below every pick", 1024, 5000},
    };
    boost::asio::io_context io;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned outside = (c.low > 10000 ? c.low - 10000 : 0) + (65535 - std::max(c.high, 9999u));
        std::set<std::uint16_t> picked;
        for (int pick = 0; pick < 20; ++pick) {
            std::uint16_t port = 0;
            ASSERT_NO_THROW(port = free_port(c.low, c.high));
            SCOPED_TRACE(port);
            EXPECT_TRUE(picked.insert(port).second) << "picked twice";
            EXPECT_GE(port, 10000);
            // Too many outside the range for the tests running beside this one to have taken.
            if (outside >= 1000)
                EXPECT_TRUE(port < c.low || port > c.high);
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
}

// Test processes that pick at once, as a parallel test run starts servers, each get a port of
// their own, also when a single port lies outside the range and every one of them tries it
// first. Each holds its pick until all have picked, as a process holds it until it ends.
TEST(free_port, picks_of_processes_at_once_never_share_a_port)
{
    const auto [low, high] = narrow_range();
    constexpr int processes = 8;
    int ports[2];
    int release[2];
    ASSERT_EQ(::pipe2(ports, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(release[1]);
            std::uint16_t port = 0; // none found: the parent sees 0
            try {
                port = free_port(low, high);
            } catch (const std::exception&) {
            }
            const bool sent = ::write(ports[1], &port, sizeof port) == sizeof port;
            char byte;
            while (::read(release[0], &byte, 1) > 0) // until the parent lets go
            {
            }
            ::_exit(sent ? 0 : 1);
        }
        EXPECT_GT(child, 0);
        if (child > 0)
            children.push_back(child);
    }
    ::close(ports[1]);
    ::close(release[0]);
    std::set<std::uint16_t> picked;
    for (std::size_t i = 0; i < children.size(); ++i) {
        pollfd ready{ports[0], POLLIN, 0};
        std::uint16_t port = 0;
        if (::poll(&ready, 1, 20'000) != 1 || ::read(ports[0], &port, sizeof port) != sizeof port) {
            ADD_FAILURE() << "a process did not say its pick";
            break;
        }
        EXPECT_NE(port, 0) << "a process found no port";
        EXPECT_TRUE(picked.insert(port).second) << port << " picked by two processes";
    }
    ::close(release[1]);
    ::close(ports[0]);
    for (const pid_t child : children) {
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

} // namespace
} // namespace tav::test
