// Joins the caller to the room's voice session and answers the room's voice key: needs access
// to the room and permission bit 13 (or the admin flag); 8 for a room that does not exist.
// The first join into an empty session makes a new key; a repeated join keeps the caller's
// endpoint, mute and newest sequence, and after a leave only voice stamped since the new
// join counts. The users who may see the room hear of the join (not stored).
#pragma once

#include "command/room/room_voice.h"
#include "core/permissions.h"

namespace tav {

class room_add_voip_user_request;
class room_add_voip_user_response;

class room_add_voip_user_command final
    : public command_frame<room_add_voip_user_command, room_add_voip_user_request, room_add_voip_user_response,
                           room_voice>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::room_voice};

    verdict check(context& call) const;
    void read(context& call) const;
    notice notify(context& call) const;
};

} // namespace tav
