// A port for a server a test starts, which binds it for TCP and for UDP on every address.
// Picked outside the system's ephemeral range: a client socket of any test running beside it
// (a UDP client binds an ephemeral port at its first send) can then never take the number
// between the pick and the server's bind. Free for both protocols when picked; the search
// starts at a random port, so test processes running in parallel rarely pick the same one.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>

namespace tav::test {

namespace free_port_detail {

// Whether a socket of this type binds the port on every address, IPv4 and IPv6, as the
// server's sockets do. Plain, without SO_REUSEADDR: a port some socket still holds, in any
// state, is not taken.
inline bool binds(int type, std::uint16_t port)
{
    const int fd = ::socket(AF_INET6, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int dual = 0;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(port);
    const bool bound = ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &dual, sizeof dual) == 0 &&
                       ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace free_port_detail

// From 10000 up, below or above the ephemeral range; anywhere from 10000 when the range
// covers every such port. Throws when no port is free.
inline std::uint16_t free_port()
{
    constexpr unsigned lowest = 10000;
    constexpr unsigned highest = 65535;
    unsigned low = 32768;
    unsigned high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    const unsigned below = low > lowest ? low - lowest : 0;
    const unsigned above = high < highest ? highest - high : 0;
    const unsigned count = below + above > 0 ? below + above : highest - lowest + 1;
    // The n-th candidate port, counting the ports below the range first.
    const auto candidate = [&](unsigned n) {
        if (below + above == 0 || n < below)
            return static_cast<std::uint16_t>(lowest + n);
        return static_cast<std::uint16_t>(high + 1 + (n - below));
    };
    std::random_device seed;
    const unsigned start = std::uniform_int_distribution<unsigned>(0, count - 1)(seed);
    for (unsigned step = 0; step < count; ++step) {
        const std::uint16_t port = candidate((start + step) % count);
        if (free_port_detail::binds(SOCK_STREAM, port) && free_port_detail::binds(SOCK_DGRAM, port))
            return port;
    }
    throw std::runtime_error("no port is free outside the ephemeral range");
}

} // namespace tav::test
