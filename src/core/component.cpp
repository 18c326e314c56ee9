/*
 * Builds restart from the virtual stop and start, so a derived class's overrides take part.
 */
#include "core/component.h"

namespace tav {

void component::restart()
{
    stop();
    start();
}

} // namespace tav
