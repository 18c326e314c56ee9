// The room's record; null when no room has that id (status still 0) or when refused.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_data;
class room_get_request;

class room_get_response final : public message_codec<room_get_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get;

    std::shared_ptr<room_data> room;

    static constexpr auto wire() { return fields<room_get_response, room_response>(&room_get_response::room); }

    room_get_response();
    explicit room_get_response(const std::shared_ptr<room_get_request>& request);
};

} // namespace tav
