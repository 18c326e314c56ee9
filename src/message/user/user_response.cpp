/*
 * Builds the base part of the user area's responses, from a type or a request.
 */
#include "message/user/user_response.h"

#include "message/user/user_request.h"
#include "message/wire_codec.h"

namespace tav {

user_response::user_response(data_type type) : message_codec(type, message_area) {}

user_response::user_response(const std::shared_ptr<user_request>& request) : message_codec(request)
{
    if (request) {
        // A request naming its user only by hash leaves 0 here, so the id must be set before the
        // response is valid.
        user_id = request->user_id;
    }
}

template class message_codec<user_response, data_response>;

} // namespace tav
