#include "message/room/room_notify.h"

#include "message/wire_codec.h"

namespace tav {

room_notify::room_notify(data_type type) : message_codec(type, message_area) {}

template class message_codec<room_notify, data_notify>;

} // namespace tav
