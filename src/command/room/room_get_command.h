// One room as the caller sees it: its read marker, unread texts and mentions, muting and
// ownership. Needs access to the room (or the admin flag); an administrator asking for a
// room that does not exist gets an empty record.
#pragma once

#include "command/room/room_command.h"

namespace tav {

class room_get_request;
class room_get_response;

class room_get_command final : public command_frame<room_get_command, room_get_request, room_get_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
