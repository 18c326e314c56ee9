// Makes a folder in a room, at its top level or under a folder of the room, with an optional
// picture stored through the content store. A folder of the same name under the same parent
// answers that folder's id (plain names ignore case), a repeated request included; one that
// reuses another folder's timestamp of the caller's under the same parent is refused with 2.
// The timestamp is asked again on the server strand before the row is written: the caller's
// folder of that name under it answers that folder, so the same folder asked for on two
// connections at once is made once. Needs bit 4; a parent not of the room (also one removed
// before the row is written) is refused with 8, a name trimmed to nothing with 9, and a parent
// max_folder_depth folders deep with 7 (asked on the server strand).
#pragma once

#include "command/command_frame.h"
#include "core/file_write_claim.h"

namespace tav {

class room_add_folder_request;
class room_add_folder_response;

struct room_add_folder_state
{
    // Keeps the stored picture until the row naming it is committed.
    file_write_claim picture;
};

class room_add_folder_command final
    : public command_frame<room_add_folder_command, room_add_folder_request, room_add_folder_response,
                           room_add_folder_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
