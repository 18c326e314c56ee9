// A room notification about a folder of the room: the room base plus its id, copied from the
// request. Not valid without the room and the id.
#pragma once

#include "message/room/room_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_folder_request;

class room_folder_notify : public message_codec<room_folder_notify, room_notify>
{
public:
    std::uint64_t folder_id = 0;

    static constexpr auto wire()
    {
        return fields<room_folder_notify, room_notify>(non_zero(&room_folder_notify::folder_id));
    }

    explicit room_folder_notify(data_type type);
    // Carries every identifier of the request.
    explicit room_folder_notify(const std::shared_ptr<room_folder_request>& request);
};

} // namespace tav
