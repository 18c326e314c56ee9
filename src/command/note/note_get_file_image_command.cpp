/*
 * Answers with a note file's preview in one message: `check` admits the note's owner, then `read`
 * finds the preview's digest and loads the picture into the response.
 */
#include "command/note/note_get_file_image_command.h"

#include "command/command_frame.ipp"
#include "command/note/note_checks.h"
#include "db/table/note_table.h"
#include "message/note/note_fieldless_messages.h"
#include "message/note/note_get_file_image_response.h"

namespace tav {

verdict note_get_file_image_command::check(context& call) const
{
    return require_note_owner(call, call.request->note_id);
}

void note_get_file_image_command::read(context& call) const
{
    const auto& request = *call.request;
    const std::string digest = note_file_hash(&call.connection(), request.file_id, request.note_id, true);
    // The digest is not tested for empty here; whatever `read_picture` returns for it becomes the
    // answer's status.
    call.response->status = call.read_picture(digest, call.response->image);
}

template class command_frame<note_get_file_image_command, note_get_file_image_request,
                             note_get_file_image_response>;

} // namespace tav
