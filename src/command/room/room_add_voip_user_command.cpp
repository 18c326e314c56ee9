#include "command/room/room_add_voip_user_command.h"

#include "command/command_frame.ipp"
#include "core/entity.h"
#include "db/table/config_component.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_fieldless_messages.h"
#include "server/user_admitted.h"

namespace tav {

namespace {

// What let the join in, asked again: the server serves the caller (as the request loop asked
// before the command ran, and by the test the drop of the shut out asks), the voice bit,
// sight of the room.
bool still_allowed(room_add_voip_user_command::context& call)
{
    const auto config = call.user()->find<config_component>();
    return !user_shut_out(call.user(), config.get()) && call.allowed(permissions::room_voice) &&
           !room_access(call).refused();
}

} // namespace

verdict room_add_voip_user_command::check(context& call) const
{
    return room_voice_access(call);
}

void room_add_voip_user_command::read(context& call) const
{
    const auto id = call.requester_id();
    auto& response = *call.response;
    // The request's own timestamp: the client stamps its voice packets by the same clock.
    const auto joined =
        call.state.join(call.user(), call.socket(), id, call.request->timestamp, response.key, response.key_created);
    if (!joined) {
        // Removed since the check found it.
        response.status = data_status::invalid_object;
        call.set_changed(false);
        return;
    }
    // The check read the rows before the record was there: a loss of sight committed since
    // may already have dropped the user's records and missed this one. Asked again now, a
    // loss either shows here or commits later, and its drop then finds the record.
    if (still_allowed(call)) {
        call.request->user_id = id;
        response.user_id = id;
        return;
    }
    call.state.left = call.state.withdraw(id, joined.record) && joined.replaced;
    call.set_changed(call.state.left);
    response.key.clear();
    response.key_created = 0;
    response.status = data_status::invalid_access;
    frame::log_refusal(response.status, name, call);
}

notice room_add_voip_user_command::notify(context& call) const
{
    if (call.state.left)
        return room_voice_leave_notice(call.state.channel_id(), call.request->room_id, call.requester_id());
    return room_notice(std::make_shared<room_add_voip_user_notify>(call.request), call.request->room_id, false);
}

template class command_frame<room_add_voip_user_command, room_add_voip_user_request, room_add_voip_user_response,
                             room_voice_join>;

} // namespace tav
