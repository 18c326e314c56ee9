// The matches of a room search; `text` is not copied back.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class text_data;
class room_search_texts_request;

class room_search_texts_response final : public message_codec<room_search_texts_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::search_texts;

    std::vector<std::shared_ptr<text_data>> texts;

    static constexpr auto wire()
    {
        return fields<room_search_texts_response, room_response>(&room_search_texts_response::texts);
    }

    room_search_texts_response();
    explicit room_search_texts_response(const std::shared_ptr<room_search_texts_request>& request);

    bool empty() const override { return texts.empty(); }
};

} // namespace tav
