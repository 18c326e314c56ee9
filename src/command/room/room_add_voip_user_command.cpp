#include "command/room/room_add_voip_user_command.h"

#include "command/command_frame.ipp"
#include "core/entity.h"
#include "db/table/config_component.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_fieldless_messages.h"
#include "server/user_admitted.h"
#include "server/user_ban_set_component.h"

namespace tav {

namespace {

// What let the join in, asked again: the server serves the caller's client (as the request
// loop asked before the command ran, and as the drop of the shut out asks of a record), the
// voice bit, sight of the room.
bool still_allowed(room_add_voip_user_command::context& call)
{
    const auto config = call.user()->find<config_component>();
    const auto bans = call.user()->find<user_ban_set_component>();
    return client_served(call.requester(), call.request->sender_id, config.get(), bans.get()) &&
           call.allowed(permissions::room_voice) && !room_access(call).refused();
}

// Takes back the record the join wrote, if it is still the caller's, and tells the room the
// leave even when nobody heard of this join: while the record was there, a loss of sight
// that took the caller's earlier record had its leave dropped as overtaken, and this leave is
// then the room's last word of the caller.
std::vector<notice> withdraw(room_add_voip_user_command::context& call, const room_voice::entry& joined)
{
    return call.state.withdraw(call.requester_id(), joined.record);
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
    const auto joined = call.state.join(call.user(), call.socket(), call.request->sender_id, id,
                                        call.request->timestamp, response.key, response.key_created);
    if (!joined) {
        // Removed since the check found it.
        response.status = data_status::invalid_object;
        call.set_changed(false);
        return;
    }
    // The check read the rows before the record was there: a loss of sight committed since
    // may already have dropped the user's records and missed this one. Asked again now, a
    // loss either shows here or commits later, and its drop then finds the record.
    run_room_voice_written_hook();
    bool allowed = false;
    try {
        allowed = still_allowed(call);
    } catch (const std::exception&) {
        // The frame answers 2 and tells nothing: the leave, if any, is told here.
        for (auto& leave : withdraw(call, joined))
            frame::deliver(std::move(leave), call.user());
        throw;
    }
    if (allowed) {
        call.request->user_id = id;
        response.user_id = id;
        call.state.record = joined.record;
        return;
    }
    call.state.left = withdraw(call, joined);
    call.set_changed(!call.state.left.empty());
    response.key.clear();
    response.key_created = 0;
    response.status = data_status::invalid_access;
    frame::log_refusal(response.status, name, call);
}

notice room_add_voip_user_command::notify(context& call) const
{
    if (!call.state.left.empty())
        return std::move(call.state.left.front());
    return call.state.joined(std::make_shared<room_add_voip_user_notify>(call.request), call.requester_id(),
                             call.state.record);
}

template class command_frame<room_add_voip_user_command, room_add_voip_user_request, room_add_voip_user_response,
                             room_voice_join>;

} // namespace tav
