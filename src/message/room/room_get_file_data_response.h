// The answer to a download: how many bytes follow it on the connection, as raw chunks.
#pragma once

#include "message/room/room_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_get_file_data_request;

class room_get_file_data_response final : public message_codec<room_get_file_data_response, room_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_file_data;

    // Bytes that follow this response; 0 for none.
    std::uint64_t remaining = 0;

    static constexpr auto wire()
    {
        return fields<room_get_file_data_response, room_file_response>(&room_get_file_data_response::remaining);
    }

    room_get_file_data_response();
    explicit room_get_file_data_response(const std::shared_ptr<room_get_file_data_request>& request);
};

} // namespace tav
