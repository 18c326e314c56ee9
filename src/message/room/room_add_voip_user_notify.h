// A user joined a room's voice session: told to every connected device, not kept for later
// collection. Built from the request after the join; the acting user is the one who joined.
#pragma once

#include "message/room/room_user_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_add_voip_user_request;

class room_add_voip_user_notify final : public message_codec<room_add_voip_user_notify, room_user_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_voip_user;

    static constexpr auto wire() { return fields<room_add_voip_user_notify, room_user_notify>(); }

    room_add_voip_user_notify();
    explicit room_add_voip_user_notify(const std::shared_ptr<room_add_voip_user_request>& request);
};

} // namespace tav
