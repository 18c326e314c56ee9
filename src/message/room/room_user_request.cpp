/*
 * Gives room requests about one user their constructor and instantiates their codec.
 */
#include "message/room/room_user_request.h"

#include "message/wire_codec.h"

namespace tav {

room_user_request::room_user_request(data_type type) : message_codec(type) {}

template class message_codec<room_user_request, room_request>;

} // namespace tav
