// The guards every room command takes from its `check`, and the audience of a room's notify.
// A room is reached through the channel the request names: the access and manage tests fail
// for a room of another channel, also for an administrator, whose flag passes every other
// test here; objects named by id (texts, files, folders) must also lie in the request's
// room, whatever the caller's flags, so that one room's checks never open another room's
// rows.
// A command's .cpp calls them from its check and notify:
//
//     verdict room_get_command::check(context& call) const { return room_access(call); }
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <memory>

namespace tav {

class data_notify;

// The caller may see the room (room_can_access), or is an administrator and the room does not
// lie in another channel.
bool room_visible(command_call& call, std::uint64_t room_id, std::uint64_t channel_id);
// The caller may manage the room (room_has_permission), or is an administrator and the room
// does not lie in another channel.
bool room_manageable(command_call& call, std::uint64_t room_id, std::uint64_t channel_id);

// The same tests as verdicts on the request's own room and channel (refused with 3).
template <class Context>
verdict room_access(Context& call)
{
    return verdict::require(room_visible(call, call.request->room_id, call.request->channel_id));
}

template <class Context>
verdict room_manage(Context& call)
{
    return verdict::require(room_manageable(call, call.request->room_id, call.request->channel_id));
}

// 8 when no room has the id. The guards let an administrator through to a missing room; a
// command that writes a row of the room asks this next, before it stores or asks for any
// byte, where the row's foreign key would fail.
verdict require_room(command_call& call, std::uint64_t room_id);

// Who may see the room now, asked on a lease of its own from the smaller side, as channel_sight
// asks of its channel (room_get_sight_within, room_get_sight_among); nobody once it is gone,
// administrators included.
sight_ask room_sight(std::uint64_t room_id);
// The connected users who may see the room (room_sight), asked in the fan-out task, and the
// administrators, who see every room; kept in their devices' rings unless `store` is false.
notice room_notice(std::shared_ptr<data_notify> notify, std::uint64_t room_id, bool store = true);

} // namespace tav
