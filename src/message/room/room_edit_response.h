// The answer to a room edit, built from the request.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_edit_request;

class room_edit_response final : public message_codec<room_edit_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    static constexpr auto wire() { return fields<room_edit_response, room_response>(); }

    room_edit_response();
    explicit room_edit_response(const std::shared_ptr<room_edit_request>& request);
};

} // namespace tav
