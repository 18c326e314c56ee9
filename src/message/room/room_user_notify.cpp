#include "message/room/room_user_notify.h"

#include "message/wire_codec.h"

namespace tav {

room_user_notify::room_user_notify(data_type type) : message_codec(type) {}

template class message_codec<room_user_notify, room_notify>;

} // namespace tav
