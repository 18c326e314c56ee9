#include "command/note/note_remove_file_command.h"

#include "command/command_frame.ipp"
#include "command/note/note_checks.h"
#include "db/table/note_table.h"
#include "message/note/note_fieldless_messages.h"
#include "server/stored_file.h"

namespace tav {

verdict note_remove_file_command::check(context& call) const
{
    const auto& request = *call.request;
    if (const auto refused = require_note_owner(call, request.note_id); refused.refused())
        return refused;
    // Not one of the note's files (or gone already): nothing to remove, nobody to tell.
    return note_file_hashes(&call.connection(), request.file_id, request.note_id).empty() ? verdict::answer()
                                                                                          : verdict::proceed();
}

void note_remove_file_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    // Read on the strand, right before the delete: the files are the removed row's.
    call.state.files = note_file_hashes(&connection, request.file_id, request.note_id);
    call.set_changed(note_file_remove(&connection, request.file_id, request.note_id) != 0);
}

notice note_remove_file_command::notify(context& call) const
{
    return notice::requester_devices(std::make_shared<note_remove_file_notify>(call.request));
}

void note_remove_file_command::after(context& call) const
{
    if (call.changed())
        remove_stored_files(std::move(call.state.files));
}

template class command_frame<note_remove_file_command, note_remove_file_request, note_remove_file_response,
                             note_remove_file_state>;

} // namespace tav
