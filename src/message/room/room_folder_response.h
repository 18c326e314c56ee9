// A room response about a folder of the room: the room base plus its id, copied from the request.
// Not valid without the channel, the room and the id.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_folder_request;

class room_folder_response : public message_codec<room_folder_response, room_response>
{
public:
    std::uint64_t folder_id = 0;

    static constexpr auto wire()
    {
        return fields<room_folder_response, room_response>(non_zero(&room_folder_response::folder_id));
    }

    explicit room_folder_response(data_type type);
    // Carries every identifier of the request.
    explicit room_folder_response(const std::shared_ptr<room_folder_request>& request);
};

} // namespace tav
