// Takes the caller out of the room's voice session; 8 for a room that does not exist. Any
// caller may take itself out, also one that lost access to the room or permission bit 13
// meanwhile; nobody can take out another user. The users who may see the room hear of the
// leave (not stored); the leave that empties the session, or one on an empty session, wipes
// the room's voice key.
#pragma once

#include "command/room/room_voice.h"

namespace tav {

class room_remove_voip_user_request;
class room_remove_voip_user_response;

class room_remove_voip_user_command final
    : public command_frame<room_remove_voip_user_command, room_remove_voip_user_request,
                           room_remove_voip_user_response, room_voice>
{
public:
    static constexpr const char* name = "room_remove_voip_user_command";

    verdict check(context& call) const;
    void read(context& call) const;
    notice notify(context& call) const;
};

} // namespace tav
