// A channel's rooms (type 4023), each with the caller's read state; an entry may be null
// (packed as nil). Empty when the list is.
#pragma once

#include "message/channel/channel_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class channel_request;
class room_data;

class channel_get_rooms_response final : public message_codec<channel_get_rooms_response, channel_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_rooms;

    std::vector<std::shared_ptr<room_data>> rooms;

    static constexpr auto wire()
    {
        return fields<channel_get_rooms_response, channel_response>(&channel_get_rooms_response::rooms);
    }

    channel_get_rooms_response();
    explicit channel_get_rooms_response(const std::shared_ptr<channel_request>& request);

    bool empty() const override { return rooms.empty(); }
};

} // namespace tav
