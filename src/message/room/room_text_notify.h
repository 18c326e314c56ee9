// A room notification about a text posted in the room: the room base plus its id, copied from the
// request. Not valid without the room and the id.
#pragma once

#include "message/room/room_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_text_request;

class room_text_notify : public message_codec<room_text_notify, room_notify>
{
public:
    std::uint64_t text_id = 0;

    static constexpr auto wire() { return fields<room_text_notify, room_notify>(non_zero(&room_text_notify::text_id)); }

    explicit room_text_notify(data_type type);
    // Carries every identifier of the request.
    explicit room_text_notify(const std::shared_ptr<room_text_request>& request);
};

} // namespace tav
