// A room notification about one user (a voice participant, a member): the room base plus the user
// concerned. That `user_id` is this level's own field; the acting user of the notify base is
// `data_notify::user_id`. Not valid without a room and a user.
#pragma once

#include "message/room/room_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_user_request;

class room_user_notify : public message_codec<room_user_notify, room_notify>
{
public:
    std::uint64_t user_id = 0;

    static constexpr auto wire() { return fields<room_user_notify, room_notify>(non_zero(&room_user_notify::user_id)); }

    explicit room_user_notify(data_type type);
    // Carries every identifier of the request.
    explicit room_user_notify(const std::shared_ptr<room_user_request>& request);
};

} // namespace tav
