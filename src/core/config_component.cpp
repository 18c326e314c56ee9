/*
 * Records the start time at construction and switches single bits of the shared flag word.
 */
#include "core/config_component.h"

#include "core/clock.h"

namespace tav {
namespace {

void set_flag(std::atomic<std::uint32_t>& flags, std::uint32_t mask, bool value)
{
    // Each branch is one atomic step, so threads changing different flags cannot undo each other's
    // change. Clearing secret (8) in a word of 9 leaves admin (1).
    if (value)
        flags.fetch_or(mask);
    else
        flags.fetch_and(~mask);
}

} // namespace

config_component::config_component(const std::shared_ptr<entity>& owner)
    : component(owner), started(static_cast<std::uint64_t>(system_milliseconds()))
{
}

void config_component::set_private(bool value)
{
    set_flag(flags, config_flags::secret, value);
}

void config_component::set_admin(bool value)
{
    set_flag(flags, config_flags::admin, value);
}

} // namespace tav
