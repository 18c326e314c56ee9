#include "command/room/room_remove_voip_user_command.h"

#include "command/command_frame.ipp"
#include "core/permissions.h"
#include "message/room/room_remove_voip_user_request.h"

namespace tav {

verdict room_remove_voip_user_command::check(context& call) const
{
    // A participant leaves whatever it may see now, judged from the room map alone, but only
    // through the room's own channel: the room's audience hears the leave with that channel.
    if (room_voice loaded = loaded_room_voice(call.request->room_id);
        loaded && loaded.channel_id() == call.request->channel_id && loaded.has_participant(call.requester_id())) {
        static_cast<room_voice&>(call.state) = std::move(loaded);
        return verdict::proceed();
    }
    // Anyone else is checked as for the other voice commands (a room named through another
    // channel is refused): an outsider learns nothing, not even whether the room exists.
    if (!call.allowed(permissions::room_voice))
        return verdict::refuse(data_status::invalid_access);
    return room_voice_access(call);
}

void room_remove_voip_user_command::read(context& call) const
{
    const auto id = call.requester_id();
    call.state.told = call.state.leave([id](std::uint64_t user_id, const room_voip_session&) { return user_id == id; });
    const bool left = !call.state.told.empty();
    call.set_changed(left);
    if (left) {
        // The leaver's own leave tells which request it answers, as a join's notify does.
        call.state.told.front().notify->id = call.request->id;
        call.request->user_id = id;
        call.response->user_id = id;
    }
}

notice room_remove_voip_user_command::notify(context& call) const
{
    return std::move(call.state.told.front());
}

template class command_frame<room_remove_voip_user_command, room_remove_voip_user_request,
                             room_remove_voip_user_response, room_voice_leave>;

} // namespace tav
