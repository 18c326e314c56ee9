// The answer to a file removal.
#pragma once

#include "message/room/room_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_remove_file_request;

class room_remove_file_response final : public message_codec<room_remove_file_response, room_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_file;

    static constexpr auto wire() { return fields<room_remove_file_response, room_file_response>(); }

    room_remove_file_response();
    explicit room_remove_file_response(const std::shared_ptr<room_remove_file_request>& request);
};

} // namespace tav
