// A room changed: told to every user who may see it, built from the request; the acting user is
// the editor.
#pragma once

#include "message/room/room_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class room_edit_request;

class room_edit_notify final : public message_codec<room_edit_notify, room_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    static constexpr auto wire() { return fields<room_edit_notify, room_notify>(); }

    room_edit_notify();
    explicit room_edit_notify(const std::shared_ptr<room_edit_request>& request);
};

} // namespace tav
