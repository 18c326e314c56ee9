/*
 * Sets the type and area of room requests and instantiates their codec.
 */
#include "message/room/room_request.h"

#include "message/wire_codec.h"

namespace tav {

room_request::room_request(data_type type) : message_codec(type, message_area) {}

room_request::room_request(data_type type, bool reply) : message_codec(type, message_area)
{
    // Runs after the base is built, so `reply` decides the flag last.
    set_flag(flag_response, reply);
}

template class message_codec<room_request, data_request>;

} // namespace tav
