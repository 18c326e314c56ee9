/*
 * Builds the answer that carries a profile image, either bare with its type code or from the
 * request, and instantiates its codec.
 */
#include "message/user/user_get_image_response.h"

#include "message/user/user_fieldless_messages.h"
#include "message/wire_codec.h"

namespace tav {

user_get_image_response::user_get_image_response() : message_codec(message_type) {}

user_get_image_response::user_get_image_response(const std::shared_ptr<user_get_image_request>& request) : message_codec(request) {}

// One element for the base and one for image.
static_assert(wire_element_count<user_get_image_response> == 2, "the list holds the stated number of elements");

template class message_codec<user_get_image_response, user_response>;

} // namespace tav
