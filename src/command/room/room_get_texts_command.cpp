/*
 * Reads a page of texts next to an anchor id, with the request's direction choosing the query. The
 * page is then trimmed to what the answer can carry, in a way that depends on where the anchor
 * lies in it.
 */
#include "command/room/room_get_texts_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "command/room/room_command.h"
#include "db/table/room_text_table.h"
#include "message/room/room_get_texts_request.h"
#include "message/room/room_get_texts_response.h"
#include "message/text_data.h"

namespace tav {

verdict room_get_texts_command::check(context& call) const
{
    return room_access(call);
}

void room_get_texts_command::read(context& call) const
{
    const auto& request = *call.request;
    auto* connection = &call.connection();
    const std::uint64_t reader = call.requester_id();
    switch (request.direction) {
    case room_get_texts_request::older:
        call.response->texts = room_text_get_older(connection, request.text_id, request.room_id, reader);
        break;
    case room_get_texts_request::newer:
        call.response->texts = room_text_get_newer(connection, request.text_id, request.room_id, reader);
        break;
    // Here the anchor lies inside the list, so the trimming is given its id to keep around. The
    // return skips the plain trimming below.
    case room_get_texts_request::both:
        call.response->texts = room_text_get_both(connection, request.text_id, request.room_id, reader);
        keep_around(*call.response, call.response->texts, request.text_id);
        return;
    // An unknown direction is no error: the texts stay as they were made and the call still
    // succeeds.
    default:
        break;
    }
    // Both one-sided lists start next to the anchor, so a cut at their end loses the texts
    // farthest from it.
    keep_what_fits(*call.response, call.response->texts);
}

template class command_frame<room_get_texts_command, room_get_texts_request, room_get_texts_response>;

} // namespace tav
