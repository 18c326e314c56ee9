// The answer to a voice join: the room voice key every participant's packets are sealed with, and
// when it was made. A refusal leaves both empty.
#pragma once

#include "message/room/room_user_response.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class room_add_voip_user_request;

class room_add_voip_user_response final : public message_codec<room_add_voip_user_response, room_user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_voip_user;

    // The room voice key: 32 random bytes (AES-256-GCM).
    std::string key;
    // When the key was made, in milliseconds since the Unix epoch.
    std::uint64_t key_created = 0;

    static constexpr auto wire()
    {
        return fields<room_add_voip_user_response, room_user_response>(not_empty(&room_add_voip_user_response::key),
                                                                       non_zero(&room_add_voip_user_response::key_created));
    }

    room_add_voip_user_response();
    explicit room_add_voip_user_response(const std::shared_ptr<room_add_voip_user_request>& request);
};

} // namespace tav
