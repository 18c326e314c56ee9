// The answer to a folder add: `folder_id` is then the new folder, or the one of the same name
// found under the same parent.
#pragma once

#include "message/room/room_folder_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_add_folder_request;

class room_add_folder_response final : public message_codec<room_add_folder_response, room_folder_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_folder;

    static constexpr auto wire() { return fields<room_add_folder_response, room_folder_response>(); }

    room_add_folder_response();
    explicit room_add_folder_response(const std::shared_ptr<room_add_folder_request>& request);
};

} // namespace tav
