// What the server knows of one client device: where its UDP notifications go, its device id
// and the global id by which the ban set knows the client. One per device entity. The ids
// are written once, before the device enters any map, then only read; the endpoint is
// replaced by pings on one worker while the fan-out and the console read it on others, so
// it is guarded (see guarded_endpoint). Nothing throws.
#pragma once

#include "core/component.h"
#include "server/guarded_endpoint.h"

#include <cstdint>

namespace tav {

class device_component : public component
{
public:
    using component::component;

    // Endpoint back to IPv4 0.0.0.0 port 0 and both ids to 0.
    void clear() override;

    guarded_endpoint endpoint;
    std::uint32_t device_id = 0; // the `id` of the message that created the device
    std::uint32_t global_id = 0; // that message's global id
};

} // namespace tav
