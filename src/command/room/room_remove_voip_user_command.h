// Takes the caller out of the room's voice session. A participant may always leave through
// the room's own channel, also one that lost access to the room or permission bit 13
// meanwhile; anyone else, and a leave naming another channel, needs access to the room
// through that channel and bit 13 (or the admin flag), else 3 whether or not the room
// exists, and then gets 8 for a room that does not exist. Nobody can take out another
// user. The users who may see the room hear of the leave (not stored); the leave that
// empties the session, or one on an empty session, wipes the room's voice key.
#pragma once

#include "command/room/room_voice.h"

namespace tav {

class room_remove_voip_user_request;
class room_remove_voip_user_response;

// The room's voice, and what the leave tells (room_voice::leave).
struct room_voice_leave : room_voice
{
    std::vector<notice> told;
};

class room_remove_voip_user_command final
    : public command_frame<room_remove_voip_user_command, room_remove_voip_user_request,
                           room_remove_voip_user_response, room_voice_leave>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
    notice notify(context& call) const;
};

} // namespace tav
