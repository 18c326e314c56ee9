// Changes the fields of a room that the request's mask names: needs the right to manage the
// room (or the admin flag). A named name must be 1 to 128 bytes and a named description at
// most 256, else 9. A named empty text, a named rank or social id of 0 and a named empty
// picture clear their columns. A new picture is verified and stored before anything is
// written; one that cannot be stored leaves the room's picture as it was. The room's audience
// hears of a change; the replaced picture goes after the answer unless a row still names it.
// An edit that would take the channel tree past its bound is refused with 7
// (channel_bounds.h).
#pragma once

#include "command/room/room_command.h"
#include "command/room/room_picture.h"

namespace tav {

class room_edit_request;
class room_edit_response;

class room_edit_command final
    : public command_frame<room_edit_command, room_edit_request, room_edit_response, room_picture>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
