// Renames a file of the room (mask bit 0), moves it to another folder of the room or its top
// level (bit 1), or both. A file of another room is a missing one: answered with 0, nothing
// changed. Needs bit 5, or bit 4 for one's own file, or the admin flag; a target folder not
// of the room (also one removed before the row is written) is refused with 8, a name trimmed
// to nothing with 9, and a move next to a file of the same owner and timestamp with 2, asked
// on the server strand before the row is written.
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_edit_file_request;
class room_edit_file_response;

struct room_edit_file_state
{
    // The stored name is opaque bytes; the new one is stored the same way.
    bool social = false;
};

class room_edit_file_command final
    : public command_frame<room_edit_file_command, room_edit_file_request, room_edit_file_response,
                           room_edit_file_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
