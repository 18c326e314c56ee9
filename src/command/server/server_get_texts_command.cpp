/*
 * Fills the response with the requester's texts older than the request's text_id, then cuts the
 * page to what one answer can carry.
 */
#include "command/server/server_get_texts_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "db/table/server_text_table.h"
#include "message/server/server_get_texts_request.h"
#include "message/server/server_get_texts_response.h"
#include "message/text_data.h"

namespace tav {

void server_get_texts_command::read(context& call) const
{
    auto& response = *call.response;
    response.texts = server_text_get_older(&call.connection(), call.request->text_id, call.requester_id());
    // The query bounds the number of texts, not their bytes, so the list is trimmed in place.
    keep_what_fits(response, response.texts);
}

template class command_frame<server_get_texts_command, server_get_texts_request, server_get_texts_response>;

} // namespace tav
