/*
 * Compiles the codec of the preview image answer and its two constructors, one from the type
 * alone, one from a request.
 */
#include "message/room/room_get_file_image_response.h"

#include "message/room/room_fieldless_messages.h"
#include "message/wire_codec.h"

namespace tav {

room_get_file_image_response::room_get_file_image_response() : message_codec(message_type) {}

// The request goes whole to the codec base; nothing is copied from it here.
room_get_file_image_response::room_get_file_image_response(const std::shared_ptr<room_get_file_image_request>& request)
    : message_codec(request)
{
}

static_assert(wire_element_count<room_get_file_image_response> == 2, "the list holds the stated number of elements");

template class message_codec<room_get_file_image_response, room_file_response>;

} // namespace tav
