// Asks for the record of one attachment of a room text (type 4025).
#pragma once

#include "message/room/room_text_file_request.h"

#include <cstdint>

namespace tav {

class room_get_text_file_request final : public message_codec<room_get_text_file_request, room_text_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file;

    static constexpr auto wire() { return fields<room_get_text_file_request, room_text_file_request>(); }

    room_get_text_file_request();
};

} // namespace tav
