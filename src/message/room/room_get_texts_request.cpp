/*
 * Compiles the codec of the page request; its three wire elements are direction, text_id and one
 * from the base.
 */
#include "message/room/room_get_texts_request.h"

#include "message/wire_codec.h"

namespace tav {

room_get_texts_request::room_get_texts_request() : message_codec(message_type) {}

static_assert(wire_element_count<room_get_texts_request> == 3, "the list holds the stated number of elements");

template class message_codec<room_get_texts_request, room_request>;

} // namespace tav
