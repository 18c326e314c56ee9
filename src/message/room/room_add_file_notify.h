// A file was added to a room: told to the room's users, built from the request with `file_id` the
// new file; the acting user is the uploader.
#pragma once

#include "message/room/room_file_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_add_file_request;

class room_add_file_notify final : public message_codec<room_add_file_notify, room_file_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_file;

    // The folder that received the file, copied from the request.
    std::uint64_t folder_id = 0;

    static constexpr auto wire()
    {
        return fields<room_add_file_notify, room_file_notify>(&room_add_file_notify::folder_id);
    }

    room_add_file_notify();
    explicit room_add_file_notify(const std::shared_ptr<room_add_file_request>& request);
};

} // namespace tav
