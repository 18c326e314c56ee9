// A room text was removed: told to every user who can see the room; the acting user is the
// remover.
#pragma once

#include "message/room/room_text_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_remove_text_request;

class room_remove_text_notify final : public message_codec<room_remove_text_notify, room_text_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_text;

    static constexpr auto wire() { return fields<room_remove_text_notify, room_text_notify>(); }

    room_remove_text_notify();
    explicit room_remove_text_notify(const std::shared_ptr<room_remove_text_request>& request);
};

} // namespace tav
