// The answer to a file edit, built from the request.
#pragma once

#include "message/room/room_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_edit_file_request;

class room_edit_file_response final : public message_codec<room_edit_file_response, room_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_file;

    static constexpr auto wire() { return fields<room_edit_file_response, room_file_response>(); }

    room_edit_file_response();
    explicit room_edit_file_response(const std::shared_ptr<room_edit_file_request>& request);
};

} // namespace tav
