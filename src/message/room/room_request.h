// Base of every request of the room area (kind 1, area 5): the channel and the room it concerns.
// Not valid without a room; the channel may be 0. Filled by one thread (the factory or a client)
// before it is shared.
#pragma once

#include "message/data_request.h"
#include "message/message_codec.h"

#include <cstdint>

namespace tav {

class room_request : public message_codec<room_request, data_request>
{
public:
    static constexpr data_area message_area = data_area::room;

    std::uint64_t channel_id = 0;
    std::uint64_t room_id = 0;

    static constexpr auto wire()
    {
        return fields<room_request, data_request>(&room_request::channel_id, non_zero(&room_request::room_id));
    }

    explicit room_request(data_type type);
    // `reply` false clears the response flag: the voice packet is never answered.
    room_request(data_type type, bool reply);
};

} // namespace tav
