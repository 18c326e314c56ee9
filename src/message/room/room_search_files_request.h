// Searches the names of a room's files for `text`.
#pragma once

#include "message/room/room_request.h"

#include <cstdint>
#include <string>

namespace tav {

class room_search_files_request final : public message_codec<room_search_files_request, room_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::search_files;

    // Matched as a substring; empty matches everything.
    std::string text;

    static constexpr auto wire()
    {
        return fields<room_search_files_request, room_request>(&room_search_files_request::text);
    }

    room_search_files_request();
};

} // namespace tav
