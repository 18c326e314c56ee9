// The answer to a posted text: with attachments to come, a first one whose `text_id` is 0, and a
// last one carrying the stored text's id.
#pragma once

#include "message/room/room_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_add_text_request;

class room_add_text_response final : public message_codec<room_add_text_response, room_text_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text;

    static constexpr auto wire() { return fields<room_add_text_response, room_text_response>(); }

    room_add_text_response();
    explicit room_add_text_response(const std::shared_ptr<room_add_text_request>& request);
};

} // namespace tav
