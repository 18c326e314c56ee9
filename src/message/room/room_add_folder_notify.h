// A folder was added to a room: told to every user who may see the room; `folder_id` the new
// folder, the acting user its creator.
#pragma once

#include "message/room/room_folder_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_add_folder_request;

class room_add_folder_notify final : public message_codec<room_add_folder_notify, room_folder_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_folder;

    // Copied from the request.
    std::uint64_t parent_id = 0;

    static constexpr auto wire()
    {
        return fields<room_add_folder_notify, room_folder_notify>(&room_add_folder_notify::parent_id);
    }

    room_add_folder_notify();
    explicit room_add_folder_notify(const std::shared_ptr<room_add_folder_request>& request);
};

} // namespace tav
