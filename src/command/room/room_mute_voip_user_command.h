// Sets (flags bit 1) or clears the moderator mute of one participant of the room's voice
// session: needs access to the room and permission bit 15 (or the admin flag); 8 for a room
// that does not exist. The relay then drops the participant's audio and marks its empty
// packets. The mute belongs to the session, not to the participant's record: it holds across
// the user's leaves and joins until an unmute or the session's end. Only the mute bit
// changes; a mute of a user who is not a participant changes nothing (an unmute still clears
// a mute kept from before its leave); nobody is told.
#pragma once

#include "command/room/room_voice.h"
#include "core/permissions.h"

namespace tav {

class room_mute_voip_user_request;
class room_mute_voip_user_response;

class room_mute_voip_user_command final
    : public command_frame<room_mute_voip_user_command, room_mute_voip_user_request, room_mute_voip_user_response,
                           room_voice>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::room_voice_mute};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
