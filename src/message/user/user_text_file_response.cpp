/*
 * Builds the base part of attachment responses, from a type or a request.
 */
#include "message/user/user_text_file_response.h"

#include "message/user/user_text_file_request.h"
#include "message/wire_codec.h"

namespace tav {

user_text_file_response::user_text_file_response(data_type type) : message_codec(type) {}

user_text_file_response::user_text_file_response(const std::shared_ptr<user_text_file_request>& request) : message_codec(request)
{
    if (request) {
        // Only the attachment's id is copied at this level; `user_response` has already taken the
        // user's.
        file_id = request->file_id;
    }
}

template class message_codec<user_text_file_response, user_text_response>;

} // namespace tav
