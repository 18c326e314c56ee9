// The file's record; null when the room has no such file (status still 0) or when refused.
#pragma once

#include "message/room/room_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class file_data;
class room_get_file_request;

class room_get_file_response final : public message_codec<room_get_file_response, room_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_file;

    std::shared_ptr<file_data> file;

    static constexpr auto wire()
    {
        return fields<room_get_file_response, room_file_response>(&room_get_file_response::file);
    }

    room_get_file_response();
    explicit room_get_file_response(const std::shared_ptr<room_get_file_request>& request);
};

} // namespace tav
