// The guards the channel commands call from `check`, and the audience helpers their notifies
// share. Every guard passes an administrator without asking the database; the others are
// asked on the call's leased connection, which a database failure lets throw.
#pragma once

#include "command/command_frame.h"
#include "db/table/channel_access_table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tav {

class arrival_watch;
class sql_connection;

enum class channel_right
{
    // Sees the channel: any user of a public one; a member, a role member or the owner
    // holding the secret-channel bit of a secret one.
    see,
    // Edits or removes it: the public-channel bit for a public one; for a secret one the
    // secret-channel bit and ownership or membership.
    manage,
    // Grants or revokes its roles and members: on a secret channel only, by the test `manage`
    // makes of one.
    members,
};

// Refuses with 3 unless the caller holds the right on the channel.
verdict channel_guard(command_call& call, channel_right right, std::uint64_t channel_id);
// The guard, then 8 when no channel has the id: an administrator passes the guard without
// asking the database, so a command that writes a row of the channel asks this, where the
// row's foreign key would fail.
verdict existing_channel_guard(command_call& call, channel_right right, std::uint64_t channel_id);

// What a membership change keeps for its notify: the stamp it wrote as `modified` (the
// notify's timestamp) and, for a role's revoke, whether the channel was secret (only then can
// the link's holders lose sight).
struct channel_membership_state
{
    std::uint64_t modified = 0;
    bool secret = false;
    // Who may lose sight by the change, fixed on the strand beside its write: a revoke's holders
    // of the role among the connected and the channel's talkers; a member's removal, the member.
    std::set<std::uint64_t> saw;
    // A revoke that found them among the connected: the watch of those who arrive meanwhile.
    std::shared_ptr<arrival_watch> arrivals;
};

// The frame of the four commands that grant or revoke a channel's roles and members: a change
// on the server strand, the row and the channel's stamp in one transaction, allowed by
// channel_right::members. A command declares its name, `apply` and `notify`.
template <class Derived, class Request, class Response>
class channel_membership_frame : public command_frame<Derived, Request, Response, channel_membership_state>
{
public:
    using context = typename command_frame<Derived, Request, Response, channel_membership_state>::context;

    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    verdict check(context& call) const { return channel_guard(call, channel_right::members, call.request->channel_id); }
};

// After a grant or revoke of `rows` rows: stamps the channel's `modified` in the same
// transaction and keeps the stamp; tells the frame whether anything changed.
void stamp_membership_change(command_call& call, sql_connection& connection, std::uint64_t channel_id,
                             int rows, channel_membership_state& state);

// A notify of a channel built from nothing: the channel, and the stamp as its timestamp.
template <class Notify>
std::shared_ptr<Notify> channel_notify_at(std::uint64_t channel_id, std::uint64_t modified)
{
    auto notify = std::make_shared<Notify>();
    notify->channel_id = channel_id;
    notify->timestamp = modified;
    return notify;
}

// Leaves out the ids of known administrators, who see every channel whatever its rows say:
// a lost sight never concerns them. Asks the administrators in the user map, not each id.
std::set<std::uint64_t> without_administrators(std::set<std::uint64_t> ids);
// Who sees the channel now, asked on a lease of its own from the smaller side: its own rows
// (owner, members, linked roles' holders) while they name no more users than the bound, else
// the users it is given (the connected a fan-out found, the talkers) by statements restricted
// to their ids; no value for a public channel (every user); nobody once it is gone,
// administrators included. Never the channel's whole audience.
sight_ask channel_sight(std::uint64_t channel_id);
// A bounded read of a channel's sight as a fan-out asks it.
sight_ask::bounded as_bounded(const channel_sight_within& read);
// A channel's news for whoever may see the channel when the fan-out task asks
// (channel_sight): the connected among them and the administrators (notify_sight), never a
// read of every user row nor of every holder of a linked role.
notice channel_notice(std::shared_ptr<data_notify> notify, std::uint64_t channel_id);

// Who of a change's candidates may lose sight by it, fixed on the server strand beside its write
// (a change queued right behind it may take the rows that say so) and from the smaller side:
// the users `within` reads from the object's own rows, no further than there are connected
// devices and `talkers` together, when they are no more; else the connected and the talkers,
// walked and asked (`among`, on the change's connection), and then whoever arrives before the
// commit is asked too (watch_arrivals). Administrators kept: one may be demoted before the
// commit. Whether they lost sight is asked after the commit (no_longer_seeing).
using ids_within = std::function<bounded_ids(std::size_t limit)>;
using ids_among =
    std::function<std::set<std::uint64_t>(sql_connection& connection, const std::set<std::uint64_t>& asked)>;
struct fixed_users
{
    std::set<std::uint64_t> ids;
    // Set when they were found among the connected: the watch of those who arrive after the
    // walk, to be closed once the change is committed and its users asked with `ids`.
    std::shared_ptr<arrival_watch> arrivals;
};
fixed_users fixed_candidates(sql_connection& connection, const ids_within& within, const ids_among& among,
                             const std::set<std::uint64_t>& talkers);
// The watch (arrival_watch) of the users who arrive while a change that walks the connected is
// in flight, each asked `among` itself on a lease of its own, or on the watch's snapshot once the
// change's commit has begun: opened right before the walk.
std::shared_ptr<arrival_watch> watch_arrivals(ids_among among);
// The users connected now and the `talkers`, administrators among them: who of a wide set can be
// told of a loss or can have voice to end. Found by one walk of the connected devices.
std::set<std::uint64_t> connected_and_talking(const std::set<std::uint64_t>& talkers);
// The users in the voice of the channel's rooms, found among the rooms in voice: no database
// read.
std::set<std::uint64_t> channel_talkers(std::uint64_t channel_id);

// Of `saw` (who saw the channel through what a change took, read before it), those who
// cannot see it now, administrators left out. Asked in the fan-out task on a lease of its
// own, taken only when there is someone to test and given back before it returns: a few are
// asked one by one, more by statements restricted to their ids (channel_get_sight_among), so
// that the cost follows the users asked, never the channel's whole audience.
std::set<std::uint64_t> no_longer_seeing(std::uint64_t channel_id, const std::set<std::uint64_t>& saw);
// Runs, when set, in no_longer_seeing before it asks about a channel, on the fan-out task's
// thread: lets a test see what had ended by then, or hold the asking back. An empty hook
// removes it. Any thread.
void set_channel_sight_hook(std::function<void(std::uint64_t channel_id)> hook);

// Whether the user saw the channel through what a change took (read before the change).
using saw_through = std::function<bool(std::uint64_t channel_id, std::uint64_t user_id)>;
// The voice a change ends in the `channels` someone talks in, ended first, before any
// channel's whole audience is read: of the participants of each such channel's loaded rooms,
// those `saw` gives are asked (no_longer_seeing) and those who lost sight leave the voice of
// its rooms. The channels nobody talks in are not asked here. In a follow-up of the fan-out
// task; reads the rooms of each channel asked about. Each channel's leaves are delivered there
// (frame::deliver_taken) before the next channel is asked, so a read that fails drops none
// already taken.
void leave_voice_of_lost_sight(const std::set<std::uint64_t>& channels, const saw_through& saw);
// The same for a loss whose sight could not be read (notice::unread), asking nothing: the
// participants `saw` gives leave, administrators aside. They were fixed by the change, so
// ending their voice is safe; none is told of a loss it may not have. Delivers its leaves
// (frame::deliver_taken) and gives nothing more: a notice's `unread`.
std::vector<notice> leave_voice_unread(const std::set<std::uint64_t>& channels, const saw_through& saw);

// What users who lost sight of a channel are told, in the fan-out task: the channel's remove
// notify stamped `modified`, reaching the connected among them (they may be the thousands who
// held a role: notice::connected_set), then the leaves of their voice in the channel's rooms,
// which end here (leave_channel_voice).
std::vector<notice> sight_lost_notices(std::uint64_t channel_id, std::uint64_t modified,
                                       const std::set<std::uint64_t>& lost);

// What a channel's narrowed sight (a public channel made secret, whose audience was every
// user) costs, in the fan-out task: the connected users it no longer admits hear of the
// channel's removal stamped `modified`, and every participant of its rooms whom it no longer
// admits leaves their voice, administrators aside either way. Only the connected and the
// talkers are asked; a user not connected reads the channels it sees when it joins again.
// Of the connected, only `connected` are asked: the users connected as the change was told,
// so that a try again after a read that failed tells no user who came while the channel was
// secret already.
std::vector<notice> sight_narrowed_notices(std::uint64_t channel_id, std::uint64_t modified,
                                           const std::set<std::uint64_t>& connected);

// The notice of a change whose only news is a lost sight (a revoke, a member's removal): of
// `saw` (fixed by the change), those who no longer see the channel after it, asked in the
// fan-out task (administrators left out), hear of its removal, the connected among them; then
// their voice in the channel's rooms ends as above. When `saw` cannot be asked, their voice there
// ends all the same, untold (notice::unread).
notice sight_lost_notice(std::uint64_t channel_id, std::uint64_t modified, std::set<std::uint64_t> saw);

} // namespace tav
