// Reads the record of one attachment of a text of the room; none when it is not that
// text's. An anonymous text's attachment shows no owner id. Needs room access (the admin flag
// passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_get_text_file_request;
class room_get_text_file_response;

class room_get_text_file_command final
    : public command_frame<room_get_text_file_command, room_get_text_file_request, room_get_text_file_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
