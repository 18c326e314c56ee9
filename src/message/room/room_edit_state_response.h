// The answer to an edit_state request, built from it.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_edit_state_request;

class room_edit_state_response final : public message_codec<room_edit_state_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_state;

    static constexpr auto wire() { return fields<room_edit_state_response, room_response>(); }

    room_edit_state_response();
    explicit room_edit_state_response(const std::shared_ptr<room_edit_state_request>& request);
};

} // namespace tav
