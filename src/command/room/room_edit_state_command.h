// The caller's own state of a room: mask bit 0 its last read text (0 clears it), bit 1 its
// muting (the value in flags bit 1). Needs access to the room (or the admin flag). Written
// as sent, also backwards; nobody is told, not even the caller's other devices.
#pragma once

#include "command/room/room_command.h"

namespace tav {

class room_edit_state_request;
class room_edit_state_response;

class room_edit_state_command final
    : public command_frame<room_edit_state_command, room_edit_state_request, room_edit_state_response>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
};

} // namespace tav
