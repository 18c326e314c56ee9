// The answer to type 3010: read from a frame; nothing sends it.
#pragma once

#include "message/room/room_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_remove_text_file_request;

class room_remove_text_file_response final : public message_codec<room_remove_text_file_response, room_text_file_response>
{
public:
    // On the wire: never renumber. The code has no name in the type table.
    static constexpr data_type message_type = data_type{3010};

    static constexpr auto wire() { return fields<room_remove_text_file_response, room_text_file_response>(); }

    room_remove_text_file_response();
    explicit room_remove_text_file_response(const std::shared_ptr<room_remove_text_file_request>& request);
};

} // namespace tav
