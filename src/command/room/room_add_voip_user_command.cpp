#include "command/room/room_add_voip_user_command.h"

#include "command/command_frame.ipp"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_fieldless_messages.h"

namespace tav {

verdict room_add_voip_user_command::check(context& call) const
{
    return room_voice_access(call);
}

void room_add_voip_user_command::read(context& call) const
{
    const auto id = call.requester_id();
    auto& response = *call.response;
    // The request's own timestamp: the client stamps its voice packets by the same clock.
    if (!call.state.join(call.user(), id, call.request->timestamp, response.key, response.key_created)) {
        // Removed since the check found it.
        response.status = data_status::invalid_object;
        call.set_changed(false);
        return;
    }
    call.request->user_id = id;
    response.user_id = id;
}

notice room_add_voip_user_command::notify(context& call) const
{
    return room_notice(std::make_shared<room_add_voip_user_notify>(call.request), call.request->room_id, false);
}

template class command_frame<room_add_voip_user_command, room_add_voip_user_request, room_add_voip_user_response,
                             room_voice>;

} // namespace tav
