// Reads one text of the room with its attachments, its mentions and the text it quotes;
// none when the room has no text of that id. Needs room access (the admin flag passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_get_text_request;
class room_get_text_response;

class room_get_text_command final
    : public command_frame<room_get_text_command, room_get_text_request, room_get_text_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
