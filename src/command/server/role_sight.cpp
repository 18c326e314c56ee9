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

// What a role's change may have cost, shared by its follow-ups and kept across their tries: who
// saw each channel at stake through the role (its holders by the link, and those `others`
// names for it: its owner by the secret-channel bit and, once the change walked the connected,
// the participants of its voice), and the channels whose removal is not told yet.
struct role_losses
{
    std::set<std::uint64_t> holders;
    std::set<std::uint64_t> linked;
    channel_viewers others;
    std::uint64_t modified = 0;
    std::set<std::uint64_t> untold;

    std::set<std::uint64_t> channels() const
    {
        std::set<std::uint64_t> at_stake = linked;
        for (const auto& [channel_id, users] : others)
            at_stake.insert(channel_id);
        return at_stake;
    }
    bool saw(std::uint64_t channel_id, std::uint64_t user_id) const
    {
        if (linked.contains(channel_id) && holders.contains(user_id))
            return true;
        const auto named = others.find(channel_id);
        return named != others.end() && named->second.contains(user_id);
    }
    saw_through seen() const
    {
        return [this](std::uint64_t channel_id, std::uint64_t user_id) { return saw(channel_id, user_id); };
    }
};

// Channel by channel in ascending id, of the channels not told yet, who saw it through the role
// hears of its removal once asked: the holders are one set for every channel, copied only for a
// channel where `others` names more. A channel leaves `untold` once asked, so a try again after
// a failed read tells none twice.
void sight_lost(role_losses& losses)
{
    // Only the connected hear of a removal (a user not connected reads the channels it sees
    // when it joins again) and the talkers were asked already: of a wide role's holders, the
    // connected alone are asked, never the channel's whole audience.
    const auto connected_holders = connected_audience::connected_among(losses.holders);
    while (!losses.untold.empty()) {
        const auto channel_id = *losses.untold.begin();
        const auto named = losses.others.find(channel_id);
        const std::set<std::uint64_t>* saw =
            losses.linked.contains(channel_id) ? &connected_holders : &named->second;
        std::set<std::uint64_t> both;
        if (saw == &connected_holders && named != losses.others.end() &&
            !std::includes(saw->begin(), saw->end(), named->second.begin(), named->second.end())) {
            both = connected_holders;
            both.insert(named->second.begin(), named->second.end());
            saw = &both;
        }
        auto lost = sight_lost_notices(channel_id, losses.modified, no_longer_seeing(channel_id, *saw));
        losses.untold.erase(channel_id);
        // Each channel's leaves are told before the next channel is asked, which may fail.
        frame::deliver_taken(lost);
    }
}

// After the voice bit's leaves: the leaves of the talkers who lost a channel through the
// change, then, once they are told, the removals of the channels they lost. Unread after their
// tries, the voice of whoever saw a channel not told yet through the role ends there, untold.
std::vector<notice> lost_sight_notices(const std::shared_ptr<role_losses>& losses)
{
    leave_voice_of_lost_sight(losses->channels(), losses->seen());
    losses->untold = losses->channels();
    notice removals;
    removals.then = [losses] {
        sight_lost(*losses);
        return std::vector<notice>{};
    };
    removals.unread = [losses] { return leave_voice_unread(losses->untold, losses->seen()); };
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
    auto losses = std::make_shared<role_losses>();
    losses->holders = std::move(state.holders);
    losses->linked = std::move(state.linked);
    losses->others = std::move(state.owners);
    losses->modified = state.modified;
    told.then = [losses, voice = state.voice, arrived_owners = std::move(arrived_owners), walked,
                 owners_walked]() mutable {
        std::vector<notice> notices;
        if (voice)
            notices.push_back(voice_right_notice([](std::uint64_t) { return true; }));
        notice lost_sight;
        lost_sight.then = [losses, arrived_owners = std::move(arrived_owners), walked, owners_walked] {
            if (walked)
                widen_to_arrivals(losses->linked, losses->others, arrived_owners, owners_walked);
            return lost_sight_notices(losses);
        };
        // Unread after its tries: whoever saw a channel at stake through the role (as far as
        // known: the walk widened by what needs no read) leaves its voice, untold.
        lost_sight.unread = [losses] { return leave_voice_unread(losses->channels(), losses->seen()); };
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
