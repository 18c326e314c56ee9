// A room was created: told to every user who may see it, built from the request once `room_id`
// holds the new room; the acting user is the creator.
#pragma once

#include "message/room/room_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_add_request;

class room_add_notify final : public message_codec<room_add_notify, room_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add;

    static constexpr auto wire() { return fields<room_add_notify, room_notify>(); }

    room_add_notify();
    explicit room_add_notify(const std::shared_ptr<room_add_request>& request);
};

} // namespace tav
