#include "message/room/room_notify.h"

#include "message/wire_codec.h"

namespace tav {

room_notify::room_notify(std::uint16_t type) : message_codec(type, message_area) {}

bool room_notify::valid() const
{
    return data_notify::valid() && room_id != 0;
}

template class message_codec<room_notify, data_notify>;

} // namespace tav
