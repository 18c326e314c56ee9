// A UDP endpoint that one thread replaces while others read it: a device's notification
// address and a voice participant's relay address, learnt from the sender of the latest
// datagram. A small lock keeps readers from seeing a half-written address; every access
// copies. Starts, and resets to, the empty endpoint: IPv4 0.0.0.0 port 0. Nothing throws.
#pragma once

#include <boost/asio/ip/udp.hpp>

#include <cstdint>
#include <mutex>

namespace tav {

class guarded_endpoint
{
public:
    using endpoint_type = boost::asio::ip::udp::endpoint;

    guarded_endpoint() = default;
    explicit guarded_endpoint(const endpoint_type& value) : value_(value) {}

    endpoint_type get() const;
    void set(const endpoint_type& value);
    // Stores the sender when it differs (IPv4: address and port; IPv6: address, scope id and
    // port; a change of family always differs). True when it was stored.
    bool update(const endpoint_type& sender);
    // Back to the empty endpoint; true when it was anything else.
    bool reset();
    std::uint16_t port() const;
    bool has_port() const { return port() != 0; }

private:
    mutable std::mutex mutex_;
    endpoint_type value_; // guarded by mutex_
};

} // namespace tav
