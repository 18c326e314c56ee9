// Creates a room in a channel: needs the right to manage the channel (or the admin flag).
// The request's timestamp is the room's nonce: the same request by the same owner (its
// channel and name) answers the room the first one made, with no second row and no notify;
// another room under that nonce is refused with 2. A picture is verified and stored before
// anything is written; a picture that cannot be stored leaves the room without one. The
// room's audience hears of it. A room that would take the channel tree past its bound is
// refused with 7 (channel_bounds.h); one whose channel went before its row is written, with 8.
#pragma once

#include "command/room/room_command.h"
#include "command/room/room_picture.h"

namespace tav {

class room_add_request;
class room_add_response;

class room_add_command final
    : public command_frame<room_add_command, room_add_request, room_add_response, room_picture>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .dispatch = true};

    // An early answer for a request that names a room, or for a repeat; 2 for another room
    // under its nonce; 4 for a picture whose digest is not the one sent.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
