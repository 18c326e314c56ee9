// The attachment's record; null when the text has no such attachment or when refused.
#pragma once

#include "message/room/room_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class file_data;
class room_get_text_file_request;

class room_get_text_file_response final : public message_codec<room_get_text_file_response, room_text_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file;

    std::shared_ptr<file_data> file;

    static constexpr auto wire()
    {
        return fields<room_get_text_file_response, room_text_file_response>(&room_get_text_file_response::file);
    }

    room_get_text_file_response();
    explicit room_get_text_file_response(const std::shared_ptr<room_get_text_file_request>& request);
};

} // namespace tav
