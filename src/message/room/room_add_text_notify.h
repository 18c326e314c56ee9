// A text was posted: told to every user who can see the room, with the stored text's id; the
// acting user is the poster.
#pragma once

#include "message/room/room_text_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_add_text_request;

class room_add_text_notify final : public message_codec<room_add_text_notify, room_text_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text;

    static constexpr auto wire() { return fields<room_add_text_notify, room_text_notify>(); }

    room_add_text_notify();
    explicit room_add_text_notify(const std::shared_ptr<room_add_text_request>& request);
};

} // namespace tav
