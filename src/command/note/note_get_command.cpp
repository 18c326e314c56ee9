/*
 * Reads a single note for its owner: the check settles ownership, then the read fills the
 * response.
 */
#include "command/note/note_get_command.h"

#include "command/command_frame.ipp"
#include "command/note/note_checks.h"
#include "db/table/note_table.h"
#include "message/note/note_fieldless_messages.h"
#include "message/note/note_get_response.h"
#include "message/note_data.h"

namespace tav {

verdict note_get_command::check(context& call) const
{
    return require_note_owner(call, call.request->note_id);
}

void note_get_command::read(context& call) const
{
    // The lookup takes the note id without the owner, so it relies on check having passed first.
    call.response->note = note_get(&call.connection(), call.request->note_id);
}

template class command_frame<note_get_command, note_get_request, note_get_response>;

} // namespace tav
