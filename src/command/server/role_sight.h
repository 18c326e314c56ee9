// What a change of a role may cost its holders (sight of secret channels, the right to talk),
// kept from the server strand (read right before the change) to the fan-out task, and the
// notice that tells of the change and of what was lost. Shared by the role removal and the
// role edit.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>

namespace tav {

class arrival_watch;
class data_notify;
class sql_connection;

struct role_sight_state
{
    // Each of the role's holders saw each secret channel linked to it. Kept as the two sets;
    // the holders are read only when there is a link, and only those connected or talking.
    std::set<std::uint64_t> holders;
    std::set<std::uint64_t> linked;
    // By channel, its owner who saw it through the role's secret-channel bit (through role 1's,
    // every owner): of the connected and the talkers alone when the owners are more.
    std::map<std::uint64_t, std::set<std::uint64_t>> owners;
    // Set when the holders, or the owners, were found among the connected: the watches of those
    // who arrive before the commit (fix_role_holders, fix_owner_viewers).
    std::shared_ptr<arrival_watch> holder_arrivals;
    std::shared_ptr<arrival_watch> owner_arrivals;
    // The change took the voice bit from the role: any participant of a voice session may
    // have held it through the role (through role 1, every user).
    bool voice = false;
    // The change's time: the stamp of the channel removals it tells.
    std::uint64_t modified = 0;
};

// The role's notify to every device; then, after it, the voice the change ends, all of it
// before any channel's whole audience is read: when the change took the voice bit, every
// participant left without the right to talk leaves its voice sessions
// (leave_voice_without_right), and in the channels someone talks in, the talkers who saw them
// through the role and no longer do leave their rooms' voice (leave_voice_of_lost_sight).
// Then, channel by channel, those who saw it through the role and no longer see it hear of its
// removal (sight_lost_notices), administrators aside. When the change found its candidates
// among the connected, its watches are closed here, on the strand once committed: whoever
// arrived since the walk and was found is asked too, and so is every participant of the voice
// of the channels at stake, and, when the owners were walked, the owner talking in the voice of
// its secret channel: their joins may have been under way at the walk. A read that fails is
// tried again (notice::unread); unread after its tries, whoever saw a channel at stake through
// the role leaves its voice there, told of no loss. Moves the sets out of the state.
notice role_change_notice(std::shared_ptr<data_notify> notify, role_sight_state& state);

// On the server strand beside the change, from the smaller side (fixed_candidates): the role's
// holders, and the owners of secret channels who hold it, that the change may cost a channel,
// into the state. Of those rows, no more are read than there are connected devices and talkers
// together; past that, only the connected and the talkers among them, and a watch of those who
// arrive before the commit. Administrators kept: asked after the commit, they may be demoted by
// then.
void fix_role_holders(sql_connection& connection, std::uint64_t role_id, role_sight_state& state);
void fix_owner_viewers(sql_connection& connection, std::uint64_t role_id, role_sight_state& state);

} // namespace tav
