// A page of a room's texts in ascending id order. A null entry is read from nil but never stored
// by the command.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class text_data;
class room_get_texts_request;

class room_get_texts_response final : public message_codec<room_get_texts_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_texts;

    std::vector<std::shared_ptr<text_data>> texts;

    static constexpr auto wire()
    {
        return fields<room_get_texts_response, room_response>(&room_get_texts_response::texts);
    }

    room_get_texts_response();
    explicit room_get_texts_response(const std::shared_ptr<room_get_texts_request>& request);

    bool empty() const override { return texts.empty(); }
};

} // namespace tav
