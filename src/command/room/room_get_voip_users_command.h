// The participants of the room's voice session other than the caller, each with id, name,
// created and modified only: needs access to the room and permission bit 13 (or the admin
// flag); 8 for a room that does not exist.
#pragma once

#include "command/room/room_voice.h"
#include "core/permissions.h"

namespace tav {

class room_get_voip_users_request;
class room_get_voip_users_response;

class room_get_voip_users_command final
    : public command_frame<room_get_voip_users_command, room_get_voip_users_request, room_get_voip_users_response,
                           room_voice>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::room_voice};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
