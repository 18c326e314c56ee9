// The answer to a mute; the participant is not copied back.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_mute_voip_user_request;

class room_mute_voip_user_response final : public message_codec<room_mute_voip_user_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::mute_voip_user;

    static constexpr auto wire() { return fields<room_mute_voip_user_response, room_response>(); }

    room_mute_voip_user_response();
    explicit room_mute_voip_user_response(const std::shared_ptr<room_mute_voip_user_request>& request);
};

} // namespace tav
