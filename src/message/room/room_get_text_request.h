// Asks for one room text (type 4016).
#pragma once

#include "message/room/room_text_request.h"

#include <cstdint>

namespace tav {

class room_get_text_request final : public message_codec<room_get_text_request, room_text_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text;

    static constexpr auto wire() { return fields<room_get_text_request, room_text_request>(); }

    room_get_text_request();
};

} // namespace tav
