/*
 * Hands a leaf's type to the room request base and instantiates the codec.
 */
#include "message/room/room_text_request.h"

#include "message/wire_codec.h"

namespace tav {

room_text_request::room_text_request(data_type type) : message_codec(type) {}

template class message_codec<room_text_request, room_request>;

} // namespace tav
