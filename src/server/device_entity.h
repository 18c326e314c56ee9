// One client device of one user: a child of the user entity holding, in this order, the
// AES-GCM key for its UDP notifications (aes_gcm_component, empty until the device joins),
// its endpoint and ids (device_component), its last activity (time_component) and its
// notification ring (data_notify_list_component, 128 entries). Made by make_device_entity
// or find_or_make_device_entity, kept by the user's device map and the owner's device
// multimap until the sweep drops it. Always held by a shared pointer.
#pragma once

#include "core/shared_entity.h"

#include <cstdint>
#include <memory>

namespace tav {

class device_entity : public shared_entity
{
public:
    using shared_entity::shared_entity;

    // Stamps the device's time component with the current time.
    void update() override;
};

// A new device entity under the parent (the user entity) with its four components; the ring
// has its capacity (its storage comes with the first push), nothing else is set. Throws
// std::bad_alloc only.
std::shared_ptr<device_entity> make_device_entity(const std::shared_ptr<entity>& parent);

// The user's device with that id, as the server join and ping find it: looked up in the
// user's device map, else made (ids set, time stamped), inserted into the owner's device
// multimap and then into the user's map (replacing an entity that a concurrent creation put
// there first). The two maps' locks are never held together. Throws tav::exception when the
// user entity has no device map.
std::shared_ptr<entity> find_or_make_device_entity(const std::shared_ptr<entity>& user, std::uint32_t device_id,
                                                   std::uint32_t global_id);

} // namespace tav
