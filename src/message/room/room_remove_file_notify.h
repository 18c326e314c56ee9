// A room file was removed: told to the room's users; the acting user is the remover.
#pragma once

#include "message/room/room_file_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_remove_file_request;

class room_remove_file_notify final : public message_codec<room_remove_file_notify, room_file_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_file;

    static constexpr auto wire() { return fields<room_remove_file_notify, room_file_notify>(); }

    room_remove_file_notify();
    explicit room_remove_file_notify(const std::shared_ptr<room_remove_file_request>& request);
};

} // namespace tav
