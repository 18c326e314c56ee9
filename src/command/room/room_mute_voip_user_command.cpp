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
    const bool on = request.has_flag(room_mute_voip_user_request::flag_muted);
    auto& sessions = *call.state.sessions;
    // The write lock: the session's mutes change beside the record, and a join reads both.
    auto lock = sessions.write_lock();
    const auto it = sessions.find(request.user_id);
    const bool participant = it != sessions.end() && it->second;
    // Only a participant is muted, so a moderator's ids cannot fill the set; an unmute always
    // clears, also for one who left muted.
    if (!on)
        sessions.muted.erase(request.user_id);
    else if (participant)
        sessions.muted.insert(request.user_id);
    if (participant)
        it->second->set_muted(on);
}

template class command_frame<room_mute_voip_user_command, room_mute_voip_user_request, room_mute_voip_user_response,
                             room_voice>;

} // namespace tav
