/*
 * Answers a text search within one room: check asks for room access, and read then puts the texts
 * found into the response.
 */
#include "command/room/room_search_texts_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "command/room/room_command.h"
#include "db/table/room_text_table.h"
#include "message/room/room_search_texts_request.h"
#include "message/room/room_search_texts_response.h"
#include "message/text_data.h"

namespace tav {

verdict room_search_texts_command::check(context& call) const
{
    return room_access(call);
}

void room_search_texts_command::read(context& call) const
{
    const auto& request = *call.request;
    auto& response = *call.response;
    response.texts = room_text_search(&call.connection(), request.text, request.room_id, call.requester_id());
    // Texts are read whole, so even a capped number of rows can be large; this runs once the list
    // is in place.
    keep_what_fits(response, response.texts);
}

template class command_frame<room_search_texts_command, room_search_texts_request, room_search_texts_response>;

} // namespace tav
