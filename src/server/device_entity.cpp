/*
 * Builds device entities and registers them. A lookup in the user's map comes first; on a miss the
 * new device is filled in, entered in the owner's multimap, then in the user's map, with the
 * arrival watch told before the first insertion and after the last.
 */
#include "server/device_entity.h"

#include "core/exception.h"
#include "core/time_component.h"
#include "crypto/aes_gcm_component.h"
#include "server/arrival_watch.h"
#include "server/data_notify_list_component.h"
#include "server/device_component.h"
#include "server/device_map_component.h"
#include "server/device_multimap_component.h"
#include "server/user_component.h"

namespace tav {

void device_entity::update()
{
    if (auto time = get<time_component>())
        time->update();
}

std::shared_ptr<device_entity> make_device_entity(const std::shared_ptr<entity>& parent)
{
    auto device = std::make_shared<device_entity>(parent);
    device->add<aes_gcm_component>();
    device->add<device_component>();
    device->add<time_component>();
    device->add<data_notify_list_component>()->set_ring_capacity(data_notify_list_component::default_capacity);
    return device;
}

std::shared_ptr<entity> find_or_make_device_entity(const std::shared_ptr<entity>& user, std::uint32_t device_id,
                                                   std::uint32_t global_id)
{
    // A null user ends in the same exception as a user without the map.
    const auto devices = user ? user->get<device_map_component>() : nullptr;
    if (!devices)
        throw exception("No device map");

    {
        auto lock = devices->read_lock();
        // The shared pointer is copied out before the read lock is released, so the device
        // outlives a later erase.
        if (const auto it = devices->find(device_id); it != devices->end())
            return it->second;
    }

    auto device = make_device_entity(user);
    const auto identity = device->get<device_component>();
    // The ids are plain fields, so they are written while no other thread can reach the device.
    identity->device_id = device_id;
    identity->global_id = global_id;
    device->get<time_component>()->update();

    // A change in flight that walked the connected without this user takes it as it enters:
    // the device hears news from then on, some of it read before the change commits.
    const auto profile = user->get<user_component>();
    if (const auto all = user->find<device_multimap_component>()) {
        auto lock = all->write_lock();
        // Called under the write lock, so a walk under the read lock sees the multimap either
        // before this call or with the device already in it.
        if (profile)
            arrival_watch::appearing(profile->id);
        all->emplace(device_id, device);
    }
    {
        auto lock = devices->write_lock();
        (*devices)[device_id] = device;
    }
    // Runs once both locks are released, even when no multimap was found.
    if (profile)
        arrival_watch::arriving(profile->id);
    return device;
}

} // namespace tav
