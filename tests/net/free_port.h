// A port for a server a test starts, which binds it for TCP and for UDP on every address.
// Picked outside the system's ephemeral range where it can: a client socket of any test running
// beside it (a UDP client binds an ephemeral port at its first send) can then never take the
// number between the pick and the server's bind. Where every such port is taken (a range that
// leaves few or none outside it), the pick falls back to a port inside the range. Free for
// both protocols when picked, and claimed for the rest of the process: test processes running
// at once never get the same port, however few there are to pick from.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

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

// Claims the number among the processes that pick here: an abstract local socket named after
// it, which only one process can bind. Its name lives as long as the process, and per network
// namespace, as the port does. The descriptor, or -1 when another process holds the claim.
// Held, not bound: a server started in the meantime finds the port free, yet no other test
// picks it until the picking process ends.
inline int claim(std::uint16_t port)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const std::string name = "tavrine-test-port-" + std::to_string(port);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size()); // sun_path[0] == 0: abstract
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace free_port_detail

// Whether some socket holds the port for TCP or for UDP, as a server's bind on every address
// would find it.
inline bool port_held(std::uint16_t port)
{
    return !free_port_detail::binds(SOCK_STREAM, port) || !free_port_detail::binds(SOCK_DGRAM, port);
}

namespace free_port_detail {

// Claims the port when it is free for both of the server's sockets; the claim is kept.
inline bool take(std::uint16_t port)
{
    const int claimed = claim(port);
    if (claimed < 0)
        return false;
    if (!port_held(port))
        return true;
    ::close(claimed);
    return false;
}

} // namespace free_port_detail

// For an ephemeral range from `low` to `high`: from 10000 up, below or above the range, else
// inside it. Each search starts at a random port. Throws when no port is free.
inline std::uint16_t free_port(unsigned low, unsigned high)
{
    constexpr unsigned lowest = 10000;
    constexpr unsigned highest = 65535;
    const unsigned below = low > lowest ? std::min(low, highest + 1) - lowest : 0;
    const unsigned above_first = std::max(high, lowest - 1) + 1;
    const unsigned above = above_first <= highest ? highest - above_first + 1 : 0;
    const unsigned inside_first = std::max(low, lowest);
    const unsigned inside = std::min(high, highest) >= inside_first ? std::min(high, highest) - inside_first + 1 : 0;
    std::random_device seed;
    // The first port that `take` gets of the `count` that port_at(0 .. count - 1) names, or 0.
    const auto search = [&](unsigned count, auto port_at) -> std::uint16_t {
        if (count == 0)
            return 0;
        const unsigned start = std::uniform_int_distribution<unsigned>(0, count - 1)(seed);
        for (unsigned step = 0; step < count; ++step) {
            const auto port = static_cast<std::uint16_t>(port_at((start + step) % count));
            if (free_port_detail::take(port))
                return port;
        }
        return 0;
    };
    // Counting the ports below the range first.
    if (const auto port = search(below + above, [&](unsigned n) { return n < below ? lowest + n : above_first + (n - below); }))
        return port;
    if (const auto port = search(inside, [&](unsigned n) { return inside_first + n; }))
        return port;
    throw std::runtime_error("no port from " + std::to_string(lowest) + " up is free");
}

// For the system's ephemeral range.
inline std::uint16_t free_port()
{
    unsigned low = 32768;
    unsigned high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    return free_port(low, high);
}

} // namespace tav::test
