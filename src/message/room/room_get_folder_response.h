// The folder's record; null when the room has no such folder (status still 0) or when refused.
#pragma once

#include "message/room/room_folder_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class folder_data;
class room_get_folder_request;

class room_get_folder_response final : public message_codec<room_get_folder_response, room_folder_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_folder;

    std::shared_ptr<folder_data> folder;

    static constexpr auto wire()
    {
        return fields<room_get_folder_response, room_folder_response>(&room_get_folder_response::folder);
    }

    room_get_folder_response();
    explicit room_get_folder_response(const std::shared_ptr<room_get_folder_request>& request);
};

} // namespace tav
