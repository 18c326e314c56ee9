/*
 * Builds room responses about one user, blank or from a request, and instantiates their codec.
 */
#include "message/room/room_user_response.h"

#include "message/room/room_user_request.h"
#include "message/wire_codec.h"

namespace tav {

room_user_response::room_user_response(data_type type) : message_codec(type) {}

room_user_response::room_user_response(const std::shared_ptr<room_user_request>& request) : message_codec(request)
{
    // A null request leaves user_id at 0, which the non_zero rule refuses.
    if (request)
        user_id = request->user_id;
}

template class message_codec<room_user_response, room_response>;

} // namespace tav
