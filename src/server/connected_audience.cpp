#include "server/connected_audience.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "crypto/aes_gcm_component.h"
#include "crypto/encrypted_packet.h"
#include "message/data_notify.h"
#include "server/data_notify_list_component.h"
#include "server/device_component.h"
#include "server/device_multimap_component.h"
#include "server/notify.h"
#include "server/served_test.h"
#include "server/server_udp_machine_component.h"
#include "server/user_component.h"

#include <algorithm>
#include <utility>

namespace tav {

connected_audience::connected_audience(const sight& admitted)
{
    const auto devices = global_entity ? global_entity->get<device_multimap_component>() : nullptr;
    if (!devices)
        return;
    // Each device beside its user, grouped by user so that each user is judged once.
    std::vector<std::pair<std::shared_ptr<entity>, std::shared_ptr<entity>>> found;
    {
        auto lock = devices->read_lock();
        found.reserve(devices->size());
        for (const auto& [key, device] : *devices)
            if (device)
                found.emplace_back(nullptr, device);
    }
    for (auto& [user, device] : found)
        user = device->get_entity();
    std::sort(found.begin(), found.end(),
              [](const auto& left, const auto& right) { return left.first.get() < right.first.get(); });

    const served_test served;
    devices_.reserve(found.size());
    for (auto from = found.begin(); from != found.end();) {
        const auto& user = from->first;
        const auto to = std::find_if(from, found.end(), [&](const auto& entry) { return entry.first != user; });
        // A device whose user entity is gone is on its way out of the maps.
        const auto profile = user ? user->get<user_component>() : nullptr;
        if (profile)
            run_fanout_user_hook(profile->id);
        const bool sees = profile && (!admitted || admitted->contains(profile->id) || profile->is_admin());
        if (sees && served.admitted(user)) {
            for (auto it = from; it != to; ++it)
                if (!served.banned(*profile, it->second))
                    devices_.push_back(std::move(it->second));
        }
        from = to;
    }
}

std::vector<connected_audience::datagram> connected_audience::seal(const data_notify& notify) const
{
    std::vector<datagram> sealed;
    if (devices_.empty())
        return sealed;
    const std::string frame = notify.serialize();
    sealed.reserve(devices_.size());
    for (const auto& device : devices_)
        if (auto one = sealed_for(*device, frame))
            sealed.push_back(std::move(*one));
    return sealed;
}

void connected_audience::deliver(const std::shared_ptr<data_notify>& notify, bool store) const
{
    if (devices_.empty())
        return;
    if (store)
        for (const auto& device : devices_)
            if (const auto ring = device->get<data_notify_list_component>())
                ring->push(notify);
    send(seal(*notify));
}

void connected_audience::send(const std::vector<datagram>& datagrams)
{
    const auto udp = global_entity ? global_entity->get<server_udp_machine_component>() : nullptr;
    if (!udp)
        return;
    for (const auto& one : datagrams)
        udp->async_write(one.to, one.packet);
}

std::optional<connected_audience::datagram> connected_audience::sealed_for(const entity& device,
                                                                           const std::string& frame)
{
    const auto where = device.get<device_component>();
    const auto key = device.get<aes_gcm_component>();
    if (!where || !key)
        return std::nullopt;
    const auto endpoint = where->endpoint.get();
    if (endpoint.address().is_v4() && endpoint.address().to_v4().to_uint() == 0 && endpoint.port() == 0)
        return std::nullopt;
    auto packet = make_encrypted_packet(*key, frame.data(), frame.size());
    if (!packet)
        return std::nullopt;
    return datagram{endpoint, std::move(packet)};
}

} // namespace tav
