// A room request about one attachment of a text: the text base plus the attachment's id. Not valid
// without the room, the text and the attachment.
#pragma once

#include "message/room/room_text_request.h"

#include <cstdint>

namespace tav {

class room_text_file_request : public message_codec<room_text_file_request, room_text_request>
{
public:
    std::uint64_t file_id = 0;

    static constexpr auto wire()
    {
        return fields<room_text_file_request, room_text_request>(non_zero(&room_text_file_request::file_id));
    }

    explicit room_text_file_request(data_type type);
};

} // namespace tav
