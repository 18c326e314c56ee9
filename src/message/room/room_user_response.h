// A room response about one user: the room base plus its id, copied from the request. Not valid
// without the channel, the room and the id.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_user_request;

class room_user_response : public message_codec<room_user_response, room_response>
{
public:
    std::uint64_t user_id = 0;

    static constexpr auto wire()
    {
        return fields<room_user_response, room_response>(non_zero(&room_user_response::user_id));
    }

    explicit room_user_response(data_type type);
    // Carries every identifier of the request.
    explicit room_user_response(const std::shared_ptr<room_user_request>& request);
};

} // namespace tav
