// The caller's channel tree in one answer: the channels it may see (every one, with its
// colour, for the admin), each with all its rooms, the caller's mute marks, read marks and
// the counts of texts and mentions beyond them. Rooms of unseen channels are never sent.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_get_channels_request;
class server_get_channels_response;

class server_get_channels_command final : public command_frame<server_get_channels_command, server_get_channels_request, server_get_channels_response>
{
public:
    static constexpr command_settings settings{};
    void read(context& call) const;
};

} // namespace tav
