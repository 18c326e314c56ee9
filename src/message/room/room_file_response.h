// A room response about a stored file of the room's file tree: the room base plus its id, copied
// from the request. Not valid without the channel, the room and the id.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_file_request;

class room_file_response : public message_codec<room_file_response, room_response>
{
public:
    std::uint64_t file_id = 0;

    static constexpr auto wire()
    {
        return fields<room_file_response, room_response>(non_zero(&room_file_response::file_id));
    }

    explicit room_file_response(data_type type);
    // Carries every identifier of the request.
    explicit room_file_response(const std::shared_ptr<room_file_request>& request);
};

} // namespace tav
