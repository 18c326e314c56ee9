// A room response about one attachment of a text: the text base plus the attachment's id, both
// copied from the request.
#pragma once

#include "message/room/room_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_text_file_request;

class room_text_file_response : public message_codec<room_text_file_response, room_text_response>
{
public:
    std::uint64_t file_id = 0;

    static constexpr auto wire()
    {
        return fields<room_text_file_response, room_text_response>(non_zero(&room_text_file_response::file_id));
    }

    explicit room_text_file_response(data_type type);
    // Carries every identifier of the request.
    explicit room_text_file_response(const std::shared_ptr<room_text_file_request>& request);
};

} // namespace tav
