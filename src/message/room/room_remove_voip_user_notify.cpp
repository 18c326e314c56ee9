/*
 * Builds the notify from its type alone; room and user must be set before it is valid.
 */
#include "message/room/room_remove_voip_user_notify.h"

#include "message/wire_codec.h"

namespace tav {

room_remove_voip_user_notify::room_remove_voip_user_notify() : message_codec(message_type) {}

template class message_codec<room_remove_voip_user_notify, room_user_notify>;

} // namespace tav
