/*
 * Makes, wipes and copies out a room's voice key. The creation time is set after the key is made
 * and zeroed after it is cleared.
 */
#include "server/room_voip_component.h"

#include "core/clock.h"

#include <mutex>
#include <shared_mutex>

namespace tav {

std::string room_voice_key::bytes() const
{
    std::shared_lock lock(key_lock());
    return key();
}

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
