// The banned clients, by global id, loaded from the ban folder's files of hexadecimal ids
// at start and reloaded in place by the console's update key; on the owner entity. The
// request checks test membership on the workers while a reload runs: an id that stays
// listed is banned throughout, ids no longer listed are dropped only at the end. A line
// that names no number is skipped with a warning. A folder that cannot be read throws
// boost::filesystem::filesystem_error.
#pragma once

#include "core/set_component.h"

#include <cstdint>
#include <string>

namespace tav {

class user_ban_set_component : public set_component<std::uint32_t>
{
public:
    using set_component::set_component;

    // Empties the set, then loads the ban folder.
    void start() override;
    // Adds the newly listed ids as they are read, then removes the ones no longer listed.
    void update() override;
};

} // namespace tav
