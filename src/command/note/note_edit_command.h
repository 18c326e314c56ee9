// Edits a note of the caller: "modified", then the fields the request's mask names. Needs
// permission bit 19 or the admin flag, and the note must be the caller's own (the admin
// flag does not pass that). What the edit writes keeps the bounds a creation keeps (its text
// the caller's message size + 28, the others those of note_checks.h, the caller's notes
// together within note_overview_limit_bytes; 7 past one), a signature
// with the text unverified. A new picture is verified and stored before the row is written;
// the texts are stored as bytes when the note is encrypted after the edit; a replaced or
// cleared picture goes after the answer unless a row still names it.
#pragma once

#include "command/command_frame.h"
#include "command/note/note_add_command.h"
#include "command/note/note_checks.h"
#include "core/permissions.h"

namespace tav {

class note_edit_request;
class note_edit_response;

class note_edit_command final
    : public command_frame<note_edit_command, note_edit_request, note_edit_response, note_picture_state>
{
public:
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::note_and_server_text};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
