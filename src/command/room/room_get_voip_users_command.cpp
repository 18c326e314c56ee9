/*
 * Lists who else is in the room's voice session, from the live session map in memory and not from
 * the database.
 */
#include "command/room/room_get_voip_users_command.h"

#include "command/command_frame.ipp"
#include "core/entity.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_voip_users_response.h"
#include "server/room_voip_session.h"
#include "server/room_voip_session_map_component.h"
#include "server/user_component.h"

namespace tav {

verdict room_get_voip_users_command::check(context& call) const
{
    // The reading uses call.state.sessions without a test, so it must be set by the time this lets
    // the call through.
    return room_voice_access(call);
}

void room_get_voip_users_command::read(context& call) const
{
    const auto id = call.requester_id();
    auto& users = call.response->users;
    // Held over both size() and the loop, so the map cannot change while it is walked.
    auto lock = call.state.sessions->read_lock();
    users.reserve(call.state.sessions->size());
    for (const auto& [user_id, session] : *call.state.sessions) {
        // A session without an entity, or an entity without a user component, is left out of the
        // list.
        const auto profile = session && session->entity ? session->entity->get<user_component>() : nullptr;
        if (user_id != id && profile)
            users.push_back(profile->make_user_data());
    }
}

template class command_frame<room_get_voip_users_command, room_get_voip_users_request, room_get_voip_users_response,
                             room_voice>;

} // namespace tav
