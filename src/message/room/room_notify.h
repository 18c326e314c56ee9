// Base of every notification of the room area (kind 3, area 5): the channel and the room the
// change happened in. A notify without a room is not valid; the channel may be 0. The command (or
// the sweep) sets the fields after construction, before the notify is shared.
#pragma once

#include "message/data_notify.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_request;

class room_notify : public message_codec<room_notify, data_notify>
{
public:
    static constexpr data_area message_area = data_area::room;

    std::uint64_t channel_id = 0;
    std::uint64_t room_id = 0;

    static constexpr auto wire()
    {
        return fields<room_notify, data_notify>(&room_notify::channel_id, non_zero(&room_notify::room_id));
    }

    explicit room_notify(data_type type);
    // What a request did: its id, area, type and padding, its channel and room; the
    // acting user is left for the command to set.
    explicit room_notify(const std::shared_ptr<room_request>& request);
};

} // namespace tav
