// A room response about a text posted in the room: the room base plus its id, copied from the
// request. Not valid without the channel, the room and the id.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_text_request;

class room_text_response : public message_codec<room_text_response, room_response>
{
public:
    std::uint64_t text_id = 0;

    static constexpr auto wire()
    {
        return fields<room_text_response, room_response>(non_zero(&room_text_response::text_id));
    }

    explicit room_text_response(data_type type);
    // Carries every identifier of the request.
    explicit room_text_response(const std::shared_ptr<room_text_request>& request);
};

} // namespace tav
