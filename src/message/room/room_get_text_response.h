// The text with its quoted text, attachments and mentions; null when the room has no such text.
#pragma once

#include "message/room/room_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class text_data;
class room_get_text_request;

class room_get_text_response final : public message_codec<room_get_text_response, room_text_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text;

    std::shared_ptr<text_data> text;

    static constexpr auto wire()
    {
        return fields<room_get_text_response, room_text_response>(&room_get_text_response::text);
    }

    room_get_text_response();
    explicit room_get_text_response(const std::shared_ptr<room_get_text_request>& request);
};

} // namespace tav
