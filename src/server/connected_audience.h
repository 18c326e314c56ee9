// The devices that a fan-out to the users who may see something reaches: those of the users
// connected now (holding a device) whom the sight admits (or who are of a set of users), found
// from the smaller side: by user, when the sight's own rows name fewer users than there are
// connected devices, else by one walk of the connected devices; never a walk of the user table
// nor of the user map, which keeps every user that handshook since start-up. Gathered once per
// fan-out, when it is delivered; sealing a notify for them is then the only work per notify.
// Whether the server still serves each device (served_test) and an administrator's sight are
// asked when a notify is sealed, so news that waits (a room's presence queue) never reaches a
// device shut out meanwhile. Device map locks are held only while the devices are copied out.
// Made and used on any thread.
#pragma once

#include "server/guarded_endpoint.h"
#include "server/sight_ask.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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
    using sight = sight_ask::admitted;

    // One sealed notify, ready for the UDP writer.
    struct datagram
    {
        guarded_endpoint::endpoint_type to;
        std::shared_ptr<const std::string> packet;
    };

    explicit connected_audience(const sight& admitted);
    // The devices of the connected users the sight admits, asked from the smaller side: the
    // devices of the users its own rows admit, looked up by user, when those rows name no more
    // users than own_rows_bound; else the connected users a walk finds, asked of them alone.
    // None once the object is gone (sight_ask::gone), administrators included.
    static connected_audience asking(const sight_ask& admitted);
    // The devices of the connected users of the set alone, administrators included only when
    // the set names them.
    static connected_audience of_users(const std::set<std::uint64_t>& users);

    // The connected users whom the sight does not admit, administrators aside: who lost sight
    // of what the sight now covers. None when it admits every user.
    static std::set<std::uint64_t> users_outside(const sight_ask& admitted);
    // The ids of the users connected now, administrators included.
    static std::set<std::uint64_t> connected_users();
    // Of `ids`, those connected now: looked up one by one when they are fewer than the
    // connected devices, else found by one walk of them.
    static std::set<std::uint64_t> connected_among(const std::set<std::uint64_t>& ids);
    // How many devices are connected now: what one walk costs.
    static std::size_t connected_devices();
    // The most users a sight's own rows may name for a fan-out to take their side (asking):
    // half the connected devices. Each user taken that way costs a row read, an ask and a
    // look-up by user; each device walked, a step of the walk and an ask, so past about half
    // the walk is the cheaper.
    static std::size_t own_rows_bound();

    // Keeps the notify in the ring of each device the server serves and the sight admits now
    // when `store` is set, then seals it once for each of them that has an endpoint and a key,
    // with its key, and hands the datagrams to the UDP writer in that order (it sends them in
    // the order of its calls).
    void deliver(const std::shared_ptr<data_notify>& notify, bool store) const;
    // The device's datagram of the frame; none for a device that never pinged over UDP (or
    // last pinged over TCP), nor for one without a key (it has not joined).
    static std::optional<datagram> sealed_for(const entity& device, const std::string& frame);

    std::size_t size() const { return devices_.size(); }

private:
    struct member
    {
        std::shared_ptr<entity> device;
        // Admitted as an administrator alone, outside the sight's set.
        bool as_administrator = false;
    };

    connected_audience() = default;
    // No set: every user. Found by a walk of the connected devices.
    connected_audience(const std::set<std::uint64_t>* admitted, bool administrators);
    // The devices of the users of the set and of the connected administrators, each looked up
    // by id: what a small audience costs, whoever else is connected.
    static connected_audience looked_up(const std::set<std::uint64_t>& admitted);

    // The devices the server serves now whose users the sight admits now.
    std::vector<std::shared_ptr<entity>> served() const;
    static std::vector<datagram> seal(const data_notify& notify, const std::vector<std::shared_ptr<entity>>& reached);
    static void send(const std::vector<datagram>& datagrams);

    std::vector<member> devices_;
};

} // namespace tav
