// Removal of one attachment of a room text (type 3010): read from a frame, but no command serves
// it.
#pragma once

#include "message/room/room_text_file_request.h"

#include <cstdint>

namespace tav {

class room_remove_text_file_request final : public message_codec<room_remove_text_file_request, room_text_file_request>
{
public:
    // On the wire: never renumber. The code has no name in the type table.
    static constexpr data_type message_type = data_type{3010};

    static constexpr auto wire() { return fields<room_remove_text_file_request, room_text_file_request>(); }

    room_remove_text_file_request();
};

} // namespace tav
