// Base of every response of the room area (kind 2, area 5): the channel and the room of the
// request. Unlike a request it is not valid without both, nor with a status other than 0. The
// command fills it after construction, before it is written.
#pragma once

#include "message/data_response.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_request;

class room_response : public message_codec<room_response, data_response>
{
public:
    static constexpr data_area message_area = data_area::room;

    std::uint64_t channel_id = 0;
    std::uint64_t room_id = 0;

    static constexpr auto wire()
    {
        return fields<room_response, data_response>(non_zero(&room_response::channel_id),
                                                    non_zero(&room_response::room_id));
    }

    explicit room_response(data_type type);
    // The answer to a request: its id, area, type and padding, its channel and room.
    explicit room_response(const std::shared_ptr<room_request>& request);
};

} // namespace tav
