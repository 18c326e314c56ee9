// The answer to a room add: built from the request, `room_id` then set to the new room (or to the
// room a repeated nonce found).
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_add_request;

class room_add_response final : public message_codec<room_add_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add;

    static constexpr auto wire() { return fields<room_add_response, room_response>(); }

    room_add_response();
    explicit room_add_response(const std::shared_ptr<room_add_request>& request);
};

} // namespace tav
