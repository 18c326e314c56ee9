// Reads a channel the caller can see: its record with the caller's mute, its rooms with the
// caller's read state and, for a secret channel, the roles and users it admits. A channel
// that does not exist (reachable by an administrator only) is answered without a record.
#pragma once

#include "command/command_frame.h"

namespace tav {

class channel_get_request;
class channel_get_response;

class channel_get_command final : public command_frame<channel_get_command, channel_get_request, channel_get_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
