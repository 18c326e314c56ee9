#include "command/server/role_sight.h"

#include "command/channel/channel_guard.h"
#include "command/room/room_voice_right.h"
#include "command/room/room_voice_roster.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_failure_log.h"
#include "db/table/role_table.h"
#include "server/arrival_watch.h"
#include "server/connected_audience.h"
#include "server/notify.h"

#include <algorithm>
#include <iterator>

namespace tav {

namespace {

// Channel by channel in ascending id, who saw it through the role: its holders by the link, and
// those `others` names for it: its owner by the secret-channel bit (a holder too, but for role
// 1's) and, once the change walked the connected, the participants of its voice. The holders
// are one set for every channel, copied only for a channel where `others` names more.
void sight_lost(const std::set<std::uint64_t>& holders, const std::set<std::uint64_t>& linked,
                const channel_viewers& others, std::uint64_t modified)
{
    std::set<std::uint64_t> channels = linked;
    for (const auto& [channel_id, users] : others)
        channels.insert(channel_id);
    // Only the connected hear of a removal (a user not connected reads the channels it sees
    // when it joins again) and the talkers were asked already: of a wide role's holders, the
    // connected alone are asked, never the channel's whole audience.
    const auto connected_holders = connected_audience::connected_among(holders);
    for (const auto channel_id : channels) {
        const auto named = others.find(channel_id);
        const std::set<std::uint64_t>* saw = linked.contains(channel_id) ? &connected_holders : &named->second;
        std::set<std::uint64_t> both;
        if (saw == &connected_holders && named != others.end() &&
            !std::includes(saw->begin(), saw->end(), named->second.begin(), named->second.end())) {
            both = connected_holders;
            both.insert(named->second.begin(), named->second.end());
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
                                       channel_viewers& others, std::uint64_t modified)
{
    std::set<std::uint64_t> channels = linked;
    for (const auto& [channel_id, users] : others)
        channels.insert(channel_id);
    const auto saw = [&](std::uint64_t channel_id, std::uint64_t user_id) {
        if (linked.contains(channel_id) && holders.contains(user_id))
            return true;
        const auto named = others.find(channel_id);
        return named != others.end() && named->second.contains(user_id);
    };
    leave_voice_of_lost_sight(channels, saw);
    notice removals;
    removals.then = [holders = std::move(holders), linked = std::move(linked), others = std::move(others),
                     modified] {
        sight_lost(holders, linked, others, modified);
        return std::vector<notice>{};
    };
    std::vector<notice> notices;
    notices.push_back(std::move(removals));
    return notices;
}

// Every secret channel the users own, by channel: role 1 counts for every user. What an owner
// found holding a role with the secret-channel bit saw through it.
channel_viewers owned_secret_channels(const std::set<std::uint64_t>& owners)
{
    channel_viewers owned;
    if (owners.empty())
        return owned;
    sql_connection_proxy lease;
    role_add_owner_viewers_among(lease.get(), default_role_id, owners, owned);
    return owned;
}

// Once a change that walked the connected is committed, into `others`, the channels at stake
// that its walk could not name: every secret channel of each owner who arrived since the walk
// and was found, and, when the owners were walked, each secret channel whose owner talks in it
// (a join under way at the walk); then every participant of the voice of each channel at stake,
// whose join may have been under way at the walk too. The rooms in voice are few.
void widen_to_arrivals(const std::set<std::uint64_t>& linked, channel_viewers& others,
                       const std::set<std::uint64_t>& arrived_owners, bool owners_walked)
{
    const auto voiced = voice_participants_by_channel();
    std::set<std::uint64_t> owning = arrived_owners;
    if (owners_walked)
        for (const auto& [channel_id, users] : voiced)
            owning.insert(users.begin(), users.end());
    channel_viewers owned;
    try {
        owned = owned_secret_channels(owning);
    } catch (const std::exception& e) {
        // The rest is still asked: the holders by the links and whom the walk found.
        log_failure(e, fan_out_failures);
    }
    for (const auto& [channel_id, owners] : owned) {
        const auto talking = voiced.find(channel_id);
        for (const auto owner : owners)
            if (arrived_owners.contains(owner) || (talking != voiced.end() && talking->second.contains(owner)))
                others[channel_id].insert(owner);
    }
    for (const auto& [channel_id, users] : voiced)
        if (linked.contains(channel_id) || others.contains(channel_id))
            others[channel_id].insert(users.begin(), users.end());
}

} // namespace

notice role_change_notice(std::shared_ptr<data_notify> notify, role_sight_state& state)
{
    notice told = notice::every_device(std::move(notify));
    const bool walked = state.holder_arrivals || state.owner_arrivals;
    if (state.linked.empty() && state.owners.empty() && !state.voice && !walked)
        return told;
    // Committed: whoever arrives from now on reads the change.
    std::set<std::uint64_t> arrived_owners;
    if (state.holder_arrivals) {
        const auto found = state.holder_arrivals->close();
        state.holders.insert(found.begin(), found.end());
    }
    if (state.owner_arrivals)
        arrived_owners = state.owner_arrivals->close();
    const bool owners_walked = state.owner_arrivals != nullptr;
    // Every voice the change ends ends before the channels nobody talks in are asked (a wide
    // role may link many): first the voice bit's, which needs no channel asked and is told
    // before any is, then that of the talkers who lost a channel, only they asked. Those leaves
    // are told before the channels are asked who hears of each one's removal.
    told.then = [holders = std::move(state.holders), linked = std::move(state.linked),
                 owners = std::move(state.owners), voice = state.voice, modified = state.modified,
                 arrived_owners = std::move(arrived_owners), walked, owners_walked]() mutable {
        std::vector<notice> notices;
        if (voice)
            notices = leave_voice_without_right([](std::uint64_t) { return true; });
        notice lost_sight;
        lost_sight.then = [holders = std::move(holders), linked = std::move(linked), others = std::move(owners),
                           modified, arrived_owners = std::move(arrived_owners), walked, owners_walked]() mutable {
            if (walked)
                widen_to_arrivals(linked, others, arrived_owners, owners_walked);
            return lost_sight_notices(holders, linked, others, modified);
        };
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

void fix_role_holders(sql_connection& connection, std::uint64_t role_id, role_sight_state& state)
{
    auto fixed = fixed_candidates(
        connection, [&](std::size_t limit) { return channel_get_role_holders_within(&connection, role_id, limit); },
        [role_id](sql_connection& asking, const std::set<std::uint64_t>& asked) {
            return channel_get_role_holders_among(&asking, role_id, asked);
        },
        every_talker());
    state.holders = std::move(fixed.ids);
    state.holder_arrivals = std::move(fixed.arrivals);
}

void fix_owner_viewers(sql_connection& connection, std::uint64_t role_id, role_sight_state& state)
{
    channel_viewers owners;
    const auto talkers = every_talker();
    if (!role_add_owner_viewers_within(&connection, role_id, connected_audience::connected_devices() + talkers.size(),
                                       owners)) {
        owners.clear();
        state.owner_arrivals =
            watch_arrivals([role_id](sql_connection& asking, const std::set<std::uint64_t>& asked) {
                channel_viewers found;
                role_add_owner_viewers_among(&asking, role_id, asked, found);
                std::set<std::uint64_t> owning;
                for (const auto& [channel_id, users] : found)
                    owning.insert(users.begin(), users.end());
                return owning;
            });
        auto walked = connected_and_talking(talkers);
        role_add_owner_viewers_among(&connection, role_id, walked, owners);
        state.owner_arrivals->walked(std::move(walked));
    }
    // Administrators kept, as fixed_candidates keeps them.
    state.owners = std::move(owners);
}

} // namespace tav
