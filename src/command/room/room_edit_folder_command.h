// Changes a folder of the room: its picture (mask bit 0; no bytes remove it), its name (bit 5)
// or its parent (bit 6, 0 for the top level). A folder of another room is a missing one:
// answered with 0, nothing changed. Needs bit 5, or bit 4 for one's own folder, or the admin
// flag; a parent not of the room is refused with 8, a name trimmed to nothing with 9, a move
// under the folder itself or one of its descendants with 9, a move under a parent
// max_folder_depth folders deep with 7, and a move next to a folder of the same owner and
// timestamp with 2 (the parent, the descent and the key tested on the server strand in the
// update's task, so two changes cannot cross). A replaced picture is
// removed after the answer unless another row names it.
#pragma once

#include "command/command_frame.h"
#include "core/file_write_claim.h"

#include <string>

namespace tav {

class room_edit_folder_request;
class room_edit_folder_response;

struct room_edit_folder_state
{
    // The stored name is opaque bytes; the new one is stored the same way.
    bool social = false;
    // Keeps the new picture until the row naming it is committed.
    file_write_claim picture;
    // The picture the change replaced, removed after the answer.
    std::string replaced;
};

class room_edit_folder_command final
    : public command_frame<room_edit_folder_command, room_edit_folder_request, room_edit_folder_response,
                           room_edit_folder_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
