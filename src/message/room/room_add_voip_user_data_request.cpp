/*
 * Constructs the voice packet request; the `false` passed to the codec sets it apart from requests
 * that expect an answer.
 */
#include "message/room/room_add_voip_user_data_request.h"

#include "message/wire_codec.h"

namespace tav {

room_add_voip_user_data_request::room_add_voip_user_data_request() : message_codec(message_type, false) {}

static_assert(wire_element_count<room_add_voip_user_data_request> == 3, "the list holds the stated number of elements");

template class message_codec<room_add_voip_user_data_request, room_request>;

} // namespace tav
