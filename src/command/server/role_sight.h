// What a change of a role may cost its holders' sight of secret channels, kept from the
// server strand (read right before the change) to the fan-out task, and the notice that
// tells of the change and of what was lost. Shared by the role removal and the role edit.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace tav {

class data_notify;

struct role_sight_state
{
    // By channel, who saw it through what the change took.
    std::map<std::uint64_t, std::set<std::uint64_t>> saw;
    // Role 1 lost the secret-channel bit, which it held for every user: the owner of every
    // secret channel may have seen it through that. Found in the fan-out task, after the
    // change (which leaves channels and owners alone), not on the server strand.
    bool every_owner = false;
    // The change's time: the stamp of the channel removals it tells.
    std::uint64_t modified = 0;
};

// The role's notify to every device; then, after it, those of `state.saw` who no longer see
// their channel hear of its removal and leave the voice of its rooms, administrators aside
// (sight_lost_notices). Moves the sets out of the state.
notice role_change_notice(std::shared_ptr<data_notify> notify, role_sight_state& state);

} // namespace tav
