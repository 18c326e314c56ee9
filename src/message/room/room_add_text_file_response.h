// The answer to one attachment: how many bytes of it the client sends next, then, after them,
// again with `remaining` 0 (or status 4 when the stored bytes do not match `hash`).
#pragma once

#include "message/room/room_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_add_text_file_request;

class room_add_text_file_response final : public message_codec<room_add_text_file_response, room_text_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text_file;

    // Bytes the client sends right after this response; 0 for none.
    std::uint64_t remaining = 0;

    static constexpr auto wire()
    {
        return fields<room_add_text_file_response, room_text_file_response>(&room_add_text_file_response::remaining);
    }

    room_add_text_file_response();
    explicit room_add_text_file_response(const std::shared_ptr<room_add_text_file_request>& request);
};

} // namespace tav
