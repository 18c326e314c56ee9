#include "server/room_voip_component.h"

#include "core/clock.h"

namespace tav {

void room_voip_component::init()
{
    key.generate_key(key_bytes);
    key_created.store(static_cast<std::uint64_t>(system_milliseconds()));
}

void room_voip_component::shutdown()
{
    key.clear();
    key_created.store(0);
}

} // namespace tav
