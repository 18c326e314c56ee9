// A user left a room's voice session: told to every connected device. The remove command builds it
// from the request; the sweep builds it for a participant silent too long, with the acting user
// and `user_id` both the dropped participant, and keeps it in every ring as well.
#pragma once

#include "message/room/room_user_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_remove_voip_user_request;

class room_remove_voip_user_notify final : public message_codec<room_remove_voip_user_notify, room_user_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_voip_user;

    static constexpr auto wire() { return fields<room_remove_voip_user_notify, room_user_notify>(); }

    room_remove_voip_user_notify();
    explicit room_remove_voip_user_notify(const std::shared_ptr<room_remove_voip_user_request>& request);
};

} // namespace tav
