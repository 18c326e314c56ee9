// The answer to a folder removal.
#pragma once

#include "message/room/room_folder_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_remove_folder_request;

class room_remove_folder_response final : public message_codec<room_remove_folder_response, room_folder_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_folder;

    static constexpr auto wire() { return fields<room_remove_folder_response, room_folder_response>(); }

    room_remove_folder_response();
    explicit room_remove_folder_response(const std::shared_ptr<room_remove_folder_request>& request);
};

} // namespace tav
