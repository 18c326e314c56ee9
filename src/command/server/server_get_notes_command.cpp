#include "command/server/server_get_notes_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "db/table/note_table.h"
#include "message/note_data.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_notes_response.h"

namespace tav {

void server_get_notes_command::read(context& call) const
{
    call.response->notes = note_get_notes(&call.connection(), call.requester_id());
    // Each note fits one answer alone, not every note of an owner together.
    keep_what_fits(*call.response, call.response->notes);
}

template class command_frame<server_get_notes_command, server_get_notes_request, server_get_notes_response>;

} // namespace tav
