/*
 * Gives the attachment image request its type and instantiates its codec here; the class adds no
 * field to `user_text_file_request`.
 */
#include "message/user/user_get_text_file_image_request.h"

#include "message/wire_codec.h"

namespace tav {

user_get_text_file_image_request::user_get_text_file_image_request() : message_codec(message_type) {}

static_assert(wire_element_count<user_get_text_file_image_request> == 1, "the list holds the stated number of elements");

template class message_codec<user_get_text_file_image_request, user_text_file_request>;

} // namespace tav
