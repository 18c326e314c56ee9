// Reads the rooms of a channel the caller can see, each with the caller's read state.
#pragma once

#include "command/command_frame.h"

namespace tav {

class channel_get_rooms_request;
class channel_get_rooms_response;

class channel_get_rooms_command final
    : public command_frame<channel_get_rooms_command, channel_get_rooms_request, channel_get_rooms_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
