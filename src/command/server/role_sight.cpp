#include "command/server/role_sight.h"

#include "command/channel/channel_guard.h"
#include "command/room/room_voice_right.h"
#include "command/room/room_voice_roster.h"
#include "db/sql_connection_proxy.h"
#include "db/table/role_table.h"
#include "server/connected_audience.h"

#include <algorithm>
#include <iterator>

namespace tav {

namespace {

// Channel by channel in ascending id, who saw it through the role: its holders by the link,
// its owner by the secret-channel bit (a holder too, but for role 1's). The holders are one set
// for every channel, copied only for an owner outside it.
void sight_lost(const std::set<std::uint64_t>& holders, const std::set<std::uint64_t>& linked,
                const std::map<std::uint64_t, std::set<std::uint64_t>>& owners, std::uint64_t modified)
{
    std::set<std::uint64_t> channels = linked;
    for (const auto& [channel_id, owner] : owners)
        channels.insert(channel_id);
    // Only the connected hear of a removal (a user not connected reads the channels it sees
    // when it joins again) and the talkers were asked already: of a wide role's holders, the
    // connected alone are asked, never the channel's whole audience.
    const auto connected_holders = connected_audience::connected_among(holders);
    for (const auto channel_id : channels) {
        const auto owned = owners.find(channel_id);
        const std::set<std::uint64_t>* saw = linked.contains(channel_id) ? &connected_holders : &owned->second;
        std::set<std::uint64_t> both;
        if (saw == &connected_holders && owned != owners.end() &&
            !std::includes(saw->begin(), saw->end(), owned->second.begin(), owned->second.end())) {
            both = connected_holders;
            both.insert(owned->second.begin(), owned->second.end());
            saw = &both;
        }
        // Each channel's leaves are told before the next channel is asked, which may fail.
        auto lost = sight_lost_notices(channel_id, modified, no_longer_seeing(channel_id, *saw));
        frame::deliver_taken(lost);
    }
}

// After the voice bit's leaves: the leaves of the talkers who lost a channel through the
// change, then, once they are told, the removals of the channels they lost.
std::vector<notice> lost_sight_notices(std::set<std::uint64_t>& holders, std::set<std::uint64_t>& linked,
                                       std::map<std::uint64_t, std::set<std::uint64_t>>& owners, std::uint64_t modified)
{
    std::set<std::uint64_t> channels = linked;
    for (const auto& [channel_id, owner] : owners)
        channels.insert(channel_id);
    const auto saw = [&](std::uint64_t channel_id, std::uint64_t user_id) {
        if (linked.contains(channel_id) && holders.contains(user_id))
            return true;
        const auto owned = owners.find(channel_id);
        return owned != owners.end() && owned->second.contains(user_id);
    };
    leave_voice_of_lost_sight(channels, saw);
    notice removals;
    removals.then = [holders = std::move(holders), linked = std::move(linked), owners = std::move(owners),
                     modified] {
        sight_lost(holders, linked, owners, modified);
        return std::vector<notice>{};
    };
    std::vector<notice> notices;
    notices.push_back(std::move(removals));
    return notices;
}

} // namespace

notice role_change_notice(std::shared_ptr<data_notify> notify, role_sight_state& state)
{
    notice told = notice::every_device(std::move(notify));
    if (state.linked.empty() && state.owners.empty() && !state.voice)
        return told;
    // Every voice the change ends ends before the channels nobody talks in are asked (a wide
    // role may link many): first the voice bit's, which needs no channel asked and is told
    // before any is, then that of the talkers who lost a channel, only they asked. Those leaves
    // are told before the channels are asked who hears of each one's removal.
    told.then = [holders = std::move(state.holders), linked = std::move(state.linked),
                 owners = std::move(state.owners), voice = state.voice, modified = state.modified]() mutable {
        std::vector<notice> notices;
        if (voice)
            notices = leave_voice_without_right([](std::uint64_t) { return true; });
        notice lost_sight;
        lost_sight.then = [holders = std::move(holders), linked = std::move(linked), owners = std::move(owners),
                           modified]() mutable { return lost_sight_notices(holders, linked, owners, modified); };
        notices.push_back(std::move(lost_sight));
        return notices;
    };
    return told;
}

namespace {

std::set<std::uint64_t> every_talker()
{
    std::set<std::uint64_t> talkers;
    for (const auto& [channel_id, users] : voice_participants_by_channel())
        talkers.insert(users.begin(), users.end());
    return talkers;
}

} // namespace

std::set<std::uint64_t> fixed_role_holders(sql_connection& connection, std::uint64_t role_id)
{
    return fixed_candidates(
        [&](std::size_t limit) { return channel_get_role_holders_within(&connection, role_id, limit); },
        [&](const std::set<std::uint64_t>& asked) {
            return channel_get_role_holders_among(&connection, role_id, asked);
        },
        every_talker());
}

std::map<std::uint64_t, std::set<std::uint64_t>> fixed_owner_viewers(sql_connection& connection, std::uint64_t role_id)
{
    channel_viewers owners;
    const auto talkers = every_talker();
    if (!role_add_owner_viewers_within(&connection, role_id, connected_audience::connected_devices() + talkers.size(),
                                       owners)) {
        owners.clear();
        role_add_owner_viewers_among(&connection, role_id, connected_and_talking(talkers), owners);
    }
    // Administrators kept, as fixed_candidates keeps them.
    return owners;
}

} // namespace tav
