// A room was removed: told to every user who could see it; the acting user is the remover.
#pragma once

#include "message/room/room_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_remove_request;

class room_remove_notify final : public message_codec<room_remove_notify, room_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<room_remove_notify, room_notify>(); }

    room_remove_notify();
    explicit room_remove_notify(const std::shared_ptr<room_remove_request>& request);
};

} // namespace tav
