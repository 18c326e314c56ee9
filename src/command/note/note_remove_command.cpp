/*
 * Deletes a note, then its stored files. `apply` saves the digests in `call.state` before the rows
 * that hold them are gone, and `after` removes the files only when a row was deleted.
 */
#include "command/note/note_remove_command.h"

#include "command/command_frame.ipp"
#include "command/note/note_checks.h"
#include "db/table/note_table.h"
#include "message/note/note_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

verdict note_remove_command::check(context& call) const
{
    return require_note_owner(call, call.request->note_id);
}

void note_remove_command::apply(context& call, sql_connection& connection) const
{
    // Read on the strand, right before the delete: the removed rows' picture and files.
    call.state.digests = note_digests(&connection, call.request->note_id);
    // Zero removed rows leaves the call unchanged, and `after` then touches no file.
    call.set_changed(note_remove(&connection, call.request->note_id) != 0);
}

notice note_remove_command::notify(context& call) const
{
    return notice::requester_devices(std::make_shared<note_remove_notify>(call.request));
}

void note_remove_command::after(context& call) const
{
    if (!call.changed())
        return;
    // The digests are moved out, so the state must not be read after this.
    remove_stored_files(std::move(call.state.digests));
}

template class command_frame<note_remove_command, note_remove_request, note_remove_response, note_remove_state>;

} // namespace tav
