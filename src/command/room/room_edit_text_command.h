// Changes a room text: its text and signature (mask bit 3), its mentions (bit 1) and its
// urgent flag (bit 4, from flags bit 1), and always its modified time, in one transaction.
// Only the owner of a text of the request's room, with room access and permission bit 0
// (the admin flag passes those, never the ownership); the length limit and the signature
// apply whatever the mask says. The room's audience hears of a change that found its row.
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_edit_text_request;
class room_edit_text_response;

// Whether the stored text is ciphered (a social id): its new text is stored as a blob.
struct room_edit_text_state
{
    bool social = false;
};

class room_edit_text_command final
    : public command_frame<room_edit_text_command, room_edit_text_request, room_edit_text_response,
                           room_edit_text_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
