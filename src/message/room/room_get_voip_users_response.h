// The participants of the voice session other than the sender, in no particular order.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class user_data;
class room_get_voip_users_request;

class room_get_voip_users_response final : public message_codec<room_get_voip_users_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_voip_users;

    std::vector<std::shared_ptr<user_data>> users;

    static constexpr auto wire()
    {
        return fields<room_get_voip_users_response, room_response>(&room_get_voip_users_response::users);
    }

    room_get_voip_users_response();
    explicit room_get_voip_users_response(const std::shared_ptr<room_get_voip_users_request>& request);

    bool empty() const override { return users.empty(); }
};

} // namespace tav
