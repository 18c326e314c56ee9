#include "command/room/room_mute_voip_user_command.h"

#include "command/command_frame.ipp"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_mute_voip_user_request.h"
#include "server/room_voip_session.h"
#include "server/room_voip_session_map_component.h"

namespace tav {

verdict room_mute_voip_user_command::check(context& call) const
{
    return room_voice_access(call);
}

void room_mute_voip_user_command::read(context& call) const
{
    const auto& request = *call.request;
    auto lock = call.state.sessions->read_lock();
    if (const auto it = call.state.sessions->find(request.user_id); it != call.state.sessions->end() && it->second)
        it->second->set_muted(request.has_flag(room_mute_voip_user_request::flag_muted));
}

template class command_frame<room_mute_voip_user_command, room_mute_voip_user_request, room_mute_voip_user_response,
                             room_voice>;

} // namespace tav
