// The banned clients, by global id, loaded from the ban folder's files of hexadecimal ids
// at start and reloaded by the console's update key; on the owner entity. The request checks
// test membership on the workers while a reload runs: the new list takes the old one's place
// in one step, so an id listed before and after is banned throughout. A line that names no
// number is skipped with a warning. A folder that cannot be read whole throws tav::exception
// naming what failed, and the set stays as it was.
#pragma once

#include "core/set_component.h"

#include <cstdint>
#include <string>

namespace tav {

class user_ban_set_component : public set_component<std::uint32_t>
{
public:
    using set_component::set_component;

    // Puts what the ban folder lists in place of the set.
    void start() override;
    // The same, for a reload of this list alone.
    void update() override;
    // What the ban folder lists now, the set untouched.
    set_type read() const;
    // Puts the list in place of the set in one step.
    void replace(set_type fresh);
};

} // namespace tav
