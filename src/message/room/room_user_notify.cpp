#include "message/room/room_user_notify.h"

#include "message/wire_codec.h"

namespace tav {

room_user_notify::room_user_notify(std::uint16_t type) : message_codec(type) {}

bool room_user_notify::valid() const
{
    return room_notify::valid() && user_id != 0;
}

template class message_codec<room_user_notify, room_notify>;

} // namespace tav
