/*
 * Reads one attached file's record, with ownership tested on the note rather than on the file.
 */
#include "command/note/note_get_file_command.h"

#include "command/command_frame.ipp"
#include "command/note/note_checks.h"
#include "db/table/note_table.h"
#include "message/file_data.h"
#include "message/note/note_fieldless_messages.h"
#include "message/note/note_get_file_response.h"

namespace tav {

verdict note_get_file_command::check(context& call) const
{
    return require_note_owner(call, call.request->note_id);
}

void note_get_file_command::read(context& call) const
{
    // Both ids are passed because check proved ownership of the note alone; the file id is still
    // unverified.
    call.response->file = note_file_get(&call.connection(), call.request->file_id, call.request->note_id);
}

template class command_frame<note_get_file_command, note_get_file_request, note_get_file_response>;

} // namespace tav
