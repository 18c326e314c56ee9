// Searches the names of a room's folders for `text`.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>
#include <string>

namespace tav {

class room_search_folders_request final : public message_codec<room_search_folders_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::search_folders;

    // Matched as a substring; empty matches everything.
    std::string text;

    static constexpr auto wire()
    {
        return fields<room_search_folders_request, room_request>(&room_search_folders_request::text);
    }

    room_search_folders_request();
};

} // namespace tav
