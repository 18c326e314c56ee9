// Connected users made in-process, for the benchmarks that measure the server beside many of
// them: a user entity in the user map, and devices each with a key and an address on a
// loopback socket that reads nothing, made without handshakes. Starts the server's datagram
// endpoint, through which every notice to them goes out.
#pragma once

#include "core/entity.h"
#include "core/time_component.h"
#include "crypto/aes_gcm.h"
#include "crypto/aes_gcm_component.h"
#include "program/owner_entity.h"
#include "server/device_component.h"
#include "server/device_entity.h"
#include "server/server_udp_machine_component.h"
#include "server/user_component.h"
#include "server/user_entity.h"
#include "server/user_map_component.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <chrono>
#include <cstdint>
#include <future>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tav::bench {

class in_process_users
{
public:
    explicit in_process_users(std::shared_ptr<owner_entity> owner)
        : owner_(std::move(owner)),
          deaf_(io_, boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::loopback(), 0))
    {
        std::promise<void> bound;
        owner_->get<server_udp_machine_component>()->async_start_with([&bound] { bound.set_value(); });
        bound.get_future().wait();
    }

    // The user of that id, in the user map (where it stays, as a user who left does).
    std::shared_ptr<entity> enter(std::uint64_t id)
    {
        auto user = make_user_entity(owner_);
        const auto profile = user->get<user_component>();
        profile->id = id;
        profile->hash = "in-process user " + std::to_string(id);
        if (!owner_->get<user_map_component>()->add(user))
            throw std::runtime_error("user map");
        return user;
    }

    // A device of the user, connected.
    std::shared_ptr<entity> connect(const std::shared_ptr<entity>& user, std::uint32_t device_id)
    {
        const auto device = find_or_make_device_entity(user, device_id, 0);
        static_cast<aes_gcm&>(*device->get<aes_gcm_component>()) = key_;
        device->get<device_component>()->endpoint.update(boost::asio::ip::udp::endpoint(
            boost::asio::ip::make_address_v6(boost::asio::ip::v4_mapped, boost::asio::ip::address_v4::loopback()),
            deaf_.local_endpoint().port()));
        return device;
    }

    // The devices active, as their pings would keep them: the sweep takes a device silent for a
    // minute. At most once in five seconds.
    void keep_fresh(std::initializer_list<const std::vector<std::shared_ptr<entity>>*> groups)
    {
        if (std::chrono::steady_clock::now() - touched_ < std::chrono::seconds(5))
            return;
        for (const auto* devices : groups)
            for (const auto& device : *devices)
                device->get<time_component>()->update();
        touched_ = std::chrono::steady_clock::now();
    }

private:
    std::shared_ptr<owner_entity> owner_;
    boost::asio::io_context io_;
    boost::asio::ip::udp::socket deaf_;
    aes_gcm key_{std::string(aes_gcm::key_bytes, 'k')};
    std::chrono::steady_clock::time_point touched_{};
};

} // namespace tav::bench
