#include "command/room/room_add_voip_user_command.h"

#include "command/command_frame.ipp"
#include "message/room/room_add_voip_user_notify.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "server/room_voip_component.h"
#include "server/room_voip_session.h"
#include "server/room_voip_session_map_component.h"

namespace tav {

verdict room_add_voip_user_command::check(context& call) const
{
    return room_voice_access(call);
}

void room_add_voip_user_command::read(context& call) const
{
    auto& voice = call.state;
    const auto id = call.requester_id();
    auto joined = std::make_shared<room_voip_session>(call.user());
    {
        auto lock = voice.sessions->write_lock();
        // Made under the lock: two joins into an empty session get one key.
        if (voice.sessions->empty())
            voice.key->init();
        (*voice.sessions)[id] = std::move(joined);
        call.response->key = voice.key->key.bytes();
        call.response->key_created = voice.key->key_created.load();
    }
    call.request->user_id = id;
    call.response->user_id = id;
}

notice room_add_voip_user_command::notify(context& call) const
{
    return room_notice(std::make_shared<room_add_voip_user_notify>(call.request), call.request->room_id, false);
}

template class command_frame<room_add_voip_user_command, room_add_voip_user_request, room_add_voip_user_response,
                             room_voice>;

} // namespace tav
