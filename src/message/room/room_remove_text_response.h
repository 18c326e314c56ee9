// The answer to a text removal.
#pragma once

#include "message/room/room_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_remove_text_request;

class room_remove_text_response final : public message_codec<room_remove_text_response, room_text_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_text;

    static constexpr auto wire() { return fields<room_remove_text_response, room_text_response>(); }

    room_remove_text_response();
    explicit room_remove_text_response(const std::shared_ptr<room_remove_text_request>& request);
};

} // namespace tav
