// The answer to a room removal.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_remove_request;

class room_remove_response final : public message_codec<room_remove_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<room_remove_response, room_response>(); }

    room_remove_response();
    explicit room_remove_response(const std::shared_ptr<room_remove_request>& request);
};

} // namespace tav
