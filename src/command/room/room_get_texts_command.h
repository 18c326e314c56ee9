// Reads a page of the room's texts around an anchor id: up to 16 older ones, newest first
// (direction 1), up to 16 newer ones, oldest first (2), or both sides with the anchor,
// oldest first (3); any other direction gives none. The ends of the room's history carry
// `last`. Needs room access (the admin flag passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_get_texts_request;
class room_get_texts_response;

class room_get_texts_command final
    : public command_frame<room_get_texts_command, room_get_texts_request, room_get_texts_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
