/*
 * Builds the answer to a profile edit, either bare with its own type code or from the request it
 * answers, and instantiates its codec.
 */
#include "message/user/user_edit_response.h"

#include "message/user/user_edit_request.h"
#include "message/wire_codec.h"

namespace tav {

user_edit_response::user_edit_response() : message_codec(message_type) {}

user_edit_response::user_edit_response(const std::shared_ptr<user_edit_request>& request) : message_codec(request) {}

static_assert(wire_element_count<user_edit_response> == 1, "the list holds the stated number of elements");

template class message_codec<user_edit_response, user_response>;

} // namespace tav
