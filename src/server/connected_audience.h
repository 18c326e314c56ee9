// The devices that a fan-out to the users who may see something reaches: those of the users
// connected now (holding a device) whom the sight admits and whom the server serves
// (served_test), found by one walk of the connected devices, never of the user table nor of
// the user map, which keeps every user that handshook since start-up. Gathered once per
// fan-out, when it is delivered; sealing a notify for them is then the only work per notify.
// The device multimap's read lock is held only while the devices are copied out. Made and
// used on any thread.
#pragma once

#include "server/guarded_endpoint.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tav {

class data_notify;
class entity;

class connected_audience
{
public:
    // No value: every user (a public channel's); else the users of the set, and the
    // administrators, who see everything.
    using sight = std::optional<std::set<std::uint64_t>>;

    // One sealed notify, ready for the UDP writer.
    struct datagram
    {
        guarded_endpoint::endpoint_type to;
        std::shared_ptr<const std::string> packet;
    };

    explicit connected_audience(const sight& admitted);

    // The notify sealed once for each device that has an endpoint and a key, with its key.
    std::vector<datagram> seal(const data_notify& notify) const;
    // Keeps the notify in each device's ring when `store` is set, then sends it at once.
    void deliver(const std::shared_ptr<data_notify>& notify, bool store) const;
    // Hands the datagrams to the UDP writer in their order; it sends them in the order of its
    // calls.
    static void send(const std::vector<datagram>& datagrams);
    // The device's datagram of the frame; none for a device that never pinged over UDP (or
    // last pinged over TCP), nor for one without a key (it has not joined).
    static std::optional<datagram> sealed_for(const entity& device, const std::string& frame);

    std::size_t size() const { return devices_.size(); }

private:
    std::vector<std::shared_ptr<entity>> devices_;
};

} // namespace tav
