/*
 * Blanks a device's record in place; the endpoint resets itself, the ids are plain unlocked
 * writes.
 */
#include "server/device_component.h"

namespace tav {

void device_component::clear()
{
    endpoint.reset();
    device_id = 0;
    global_id = 0;
}

} // namespace tav
