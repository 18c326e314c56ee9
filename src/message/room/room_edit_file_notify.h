// A room file changed (an edit, or an upload that replaced a file of the same name): told to the
// room's users, who fetch the file again.
#pragma once

#include "message/room/room_file_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_edit_file_request;

class room_edit_file_notify final : public message_codec<room_edit_file_notify, room_file_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_file;

    static constexpr auto wire() { return fields<room_edit_file_notify, room_file_notify>(); }

    room_edit_file_notify();
    explicit room_edit_file_notify(const std::shared_ptr<room_edit_file_request>& request);
};

} // namespace tav
