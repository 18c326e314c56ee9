// The answer to a folder edit, built from the request.
#pragma once

#include "message/room/room_folder_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_edit_folder_request;

class room_edit_folder_response final : public message_codec<room_edit_folder_response, room_folder_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_folder;

    static constexpr auto wire() { return fields<room_edit_folder_response, room_folder_response>(); }

    room_edit_folder_response();
    explicit room_edit_folder_response(const std::shared_ptr<room_edit_folder_request>& request);
};

} // namespace tav
