// A room folder changed: told to every user who may see the room; the acting user is the editor.
#pragma once

#include "message/room/room_folder_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_edit_folder_request;

class room_edit_folder_notify final : public message_codec<room_edit_folder_notify, room_folder_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_folder;

    static constexpr auto wire() { return fields<room_edit_folder_notify, room_folder_notify>(); }

    room_edit_folder_notify();
    explicit room_edit_folder_notify(const std::shared_ptr<room_edit_folder_request>& request);
};

} // namespace tav
