#include "command/channel/channel_guard.h"

#include "command/command_call.h"
#include "command/room/room_voice.h"
#include "command/room/room_voice_roster.h"
#include "core/bounded_lines.h"
#include "core/entity.h"
#include "core/clock.h"
#include "core/exception.h"
#include "core/test_hook.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_failure_log.h"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "message/channel/channel_fieldless_messages.h"
#include "server/arrival_watch.h"
#include "server/connected_audience.h"
#include "server/content_store.h"
#include "server/room_voip_session.h"
#include "server/user_admin_set_component.h"
#include "server/user_component.h"

#include <algorithm>
#include <iterator>

namespace tav {

verdict channel_guard(command_call& call, channel_right right, std::uint64_t channel_id)
{
    if (call.is_admin())
        return verdict::proceed();
    auto* connection = &call.connection();
    const auto user_id = call.requester_id();
    switch (right) {
    case channel_right::see: return verdict::require(channel_can_access(connection, channel_id, user_id));
    case channel_right::manage: return verdict::require(channel_has_permission(connection, channel_id, user_id));
    case channel_right::members:
        return verdict::require(channel_secret_has_permission(connection, channel_id, user_id));
    }
    return verdict::refuse(data_status::invalid_access);
}

verdict existing_channel_guard(command_call& call, channel_right right, std::uint64_t channel_id)
{
    if (const verdict allowed = channel_guard(call, right, channel_id); allowed.refused())
        return allowed;
    return verdict::exists(channel_exists(&call.connection(), channel_id));
}

void stamp_membership_change(command_call& call, sql_connection& connection, std::uint64_t channel_id, int rows,
                             channel_membership_state& state)
{
    if (rows > 0) {
        state.modified = static_cast<std::uint64_t>(system_milliseconds());
        // A membership row exists only beside its channel, so the stamp finds the row.
        rows = static_cast<int>(channel_touch(&connection, channel_id, state.modified));
    }
    call.set_changed(rows > 0);
}

std::set<std::uint64_t> without_administrators(std::set<std::uint64_t> ids)
{
    if (ids.empty())
        return ids;
    for (const auto id : administrator_ids())
        ids.erase(id);
    return ids;
}

sight_ask::bounded as_bounded(const channel_sight_within& read)
{
    // A public channel is seen by every user: no value.
    if (read.every_user)
        return {};
    return {read.seen.more, read.seen.ids};
}

sight_ask channel_sight(std::uint64_t channel_id)
{
    return {[channel_id](const std::set<std::uint64_t>& asked) {
                sql_connection_proxy lease;
                return channel_get_sight_among(lease.get(), channel_id, asked);
            },
            [channel_id](std::size_t limit) {
                sql_connection_proxy lease;
                return as_bounded(channel_get_sight_within(lease.get(), channel_id, limit));
            },
            [channel_id] {
                sql_connection_proxy lease;
                return !channel_exists(lease.get(), channel_id);
            }};
}

notice channel_notice(std::shared_ptr<data_notify> notify, std::uint64_t channel_id)
{
    return notice::computed_sight(std::move(notify), channel_sight(channel_id));
}

fixed_users fixed_candidates(sql_connection& connection, const ids_within& within, const ids_among& among,
                             const std::set<std::uint64_t>& talkers)
{
    auto read = within(connected_audience::connected_devices() + talkers.size());
    // Administrators are kept: one demoted before the commit, whose hidden channels are read
    // before it too, is then still asked after the commit (no_longer_seeing leaves out those
    // who are administrators by then).
    if (!read.more)
        return {std::move(read.ids), nullptr};
    fixed_users fixed{{}, watch_arrivals(among)};
    auto walked = connected_and_talking(talkers);
    fixed.ids = among(connection, walked);
    fixed.arrivals->walked(std::move(walked));
    return fixed;
}

std::shared_ptr<arrival_watch> watch_arrivals(ids_among among)
{
    return arrival_watch::open([among = std::move(among)](sql_connection* on, const std::set<std::uint64_t>& user_ids) {
        // Any client can arrive again while the database is out of reach.
        static constexpr std::string_view failures = "Arrivals unasked during a change";
        const bounded_lines failing(failures);
        try {
            if (on)
                return among(*on, user_ids);
            sql_connection_proxy lease;
            return among(*lease.get(), user_ids);
        } catch (const std::exception& e) {
            // Asked after the commit as candidates: told if they no longer see what the change took.
            log_failure(e, failures);
            return user_ids;
        }
    });
}

std::set<std::uint64_t> connected_and_talking(const std::set<std::uint64_t>& talkers)
{
    auto asked = connected_audience::connected_users();
    asked.insert(talkers.begin(), talkers.end());
    return asked;
}

std::set<std::uint64_t> channel_talkers(std::uint64_t channel_id)
{
    auto voices = voice_participants_by_channel();
    const auto found = voices.find(channel_id);
    return found == voices.end() ? std::set<std::uint64_t>{} : std::move(found->second);
}

namespace {

// Up to this many users are asked about one by one; past it, statements restricted to their
// ids cost less than their queries.
constexpr std::size_t asked_one_by_one = 32;

test_hook<std::uint64_t> sight_hook;

} // namespace

void set_channel_sight_hook(std::function<void(std::uint64_t channel_id)> hook)
{
    sight_hook.set(std::move(hook));
}

std::set<std::uint64_t> no_longer_seeing(std::uint64_t channel_id, const std::set<std::uint64_t>& saw)
{
    std::set<std::uint64_t> lost;
    if (saw.empty())
        return lost;
    sight_hook.run(channel_id);
    sql_connection_proxy lease;
    if (saw.size() <= asked_one_by_one) {
        for (const auto user_id : saw)
            if (!channel_can_access(lease.get(), channel_id, user_id))
                lost.insert(lost.end(), user_id);
    } else {
        const auto sight = channel_get_sight_among(lease.get(), channel_id, saw);
        // A public channel is seen by every user.
        if (!sight)
            return lost;
        std::set_difference(saw.begin(), saw.end(), sight->begin(), sight->end(), std::inserter(lost, lost.end()));
    }
    return without_administrators(std::move(lost));
}

namespace {

// The channel's removal for `lost`, then the leaves of the participants `leaves` picks in the
// channel's rooms.
std::vector<notice> removal_and_leaves(std::uint64_t channel_id, std::uint64_t modified,
                                       const std::set<std::uint64_t>& lost, const voice_leaver& leaves)
{
    std::vector<notice> told;
    if (!lost.empty())
        told.push_back(notice::connected_set(channel_notify_at<channel_remove_notify>(channel_id, modified), lost));
    for (auto& leave : leave_channel_voice(channel_id, leaves))
        told.push_back(std::move(leave));
    return told;
}

} // namespace

std::vector<notice> sight_lost_notices(std::uint64_t channel_id, std::uint64_t modified,
                                       const std::set<std::uint64_t>& lost)
{
    if (lost.empty())
        return {};
    return removal_and_leaves(channel_id, modified, lost,
                              [&](std::uint64_t user_id, const room_voip_session&) { return lost.contains(user_id); });
}

std::vector<notice> sight_narrowed_notices(std::uint64_t channel_id, std::uint64_t modified,
                                           const std::set<std::uint64_t>& connected)
{
    const auto sight = channel_sight(channel_id);
    std::set<std::uint64_t> outside;
    std::ranges::set_intersection(connected_audience::users_outside(sight), connected,
                                  std::inserter(outside, outside.end()));
    // A participant is judged by its own record, connected or not: every voice the sight no
    // longer admits ends. Only the channel's talkers are asked.
    const auto talkers = channel_talkers(channel_id);
    const auto talking = talkers.empty() ? std::optional<std::set<std::uint64_t>>() : sight.among(talkers);
    return removal_and_leaves(channel_id, modified, outside,
                              [&](std::uint64_t user_id, const room_voip_session& participant) {
                                  if (!talking || !talkers.contains(user_id) || talking->contains(user_id))
                                      return false;
                                  const auto profile =
                                      participant.entity ? participant.entity->get<user_component>() : nullptr;
                                  return !profile || !profile->is_admin();
                              });
}

namespace {

// In each of the `channels` someone talks in, the participants `saw` gives, of whom `lost` keeps
// those who leave the voice of its rooms.
void leave_voice_of(const std::set<std::uint64_t>& channels, const saw_through& saw,
                    const std::function<std::set<std::uint64_t>(std::uint64_t channel_id,
                                                                const std::set<std::uint64_t>& asked)>& lost)
{
    if (channels.empty())
        return;
    for (const auto& [channel_id, users] : voice_participants_by_channel()) {
        if (!channels.contains(channel_id))
            continue;
        std::set<std::uint64_t> asked;
        for (const auto user_id : users)
            if (saw(channel_id, user_id))
                asked.insert(asked.end(), user_id);
        // Told before the next channel is read, which may fail.
        auto leaves = leave_channel_voice(channel_id, lost(channel_id, asked));
        frame::deliver_taken(leaves);
    }
}

} // namespace

void leave_voice_of_lost_sight(const std::set<std::uint64_t>& channels, const saw_through& saw)
{
    leave_voice_of(channels, saw, no_longer_seeing);
}

std::vector<notice> leave_voice_unread(const std::set<std::uint64_t>& channels, const saw_through& saw)
{
    leave_voice_of(channels, saw,
                   [](std::uint64_t, const std::set<std::uint64_t>& asked) { return without_administrators(asked); });
    return {};
}

notice sight_lost_notice(std::uint64_t channel_id, std::uint64_t modified, std::set<std::uint64_t> saw)
{
    // Asked before the notice is sent (settled outside its channel's lock, and again under it
    // when another loss came between). Whoever lost sight leaves the voice of the channel's
    // rooms right there, before the notice goes, so that none of its voice is relayed after
    // it; the leaves are told after, in the same task.
    auto leaves = std::make_shared<std::vector<notice>>();
    const auto told_candidates = saw;
    notice told = notice::computed_connected_set(channel_notify_at<channel_remove_notify>(channel_id, modified),
                                                 [leaves, channel_id, saw = std::move(saw)] {
                                                     auto lost = no_longer_seeing(channel_id, saw);
                                                     for (auto& leave : leave_channel_voice(channel_id, lost))
                                                         leaves->push_back(std::move(leave));
                                                     return lost;
                                                 });
    told.then = [leaves] { return std::move(*leaves); };
    // Unread after its tries: whoever may have lost sight leaves the channel's voice, untold.
    told.unread = [channel_id, saw = told_candidates] {
        return leave_voice_unread({channel_id}, [&](std::uint64_t, std::uint64_t user_id) {
            return saw.contains(user_id);
        });
    };
    return told;
}

} // namespace tav
