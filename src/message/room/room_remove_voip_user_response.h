// The answer to leaving a voice session: `user_id` the sender once its session was removed.
#pragma once

#include "message/room/room_user_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_remove_voip_user_request;

class room_remove_voip_user_response final : public message_codec<room_remove_voip_user_response, room_user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_voip_user;

    static constexpr auto wire() { return fields<room_remove_voip_user_response, room_user_response>(); }

    room_remove_voip_user_response();
    explicit room_remove_voip_user_response(const std::shared_ptr<room_remove_voip_user_request>& request);
};

} // namespace tav
