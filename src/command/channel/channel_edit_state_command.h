// The caller's own state toward a channel it can see: the last text it read there and
// whether it muted the channel, each written as sent when the mask names it. Private to the
// caller: nobody is told.
#pragma once

#include "command/command_frame.h"

namespace tav {

class channel_edit_state_request;
class channel_edit_state_response;

class channel_edit_state_command final
    : public command_frame<channel_edit_state_command, channel_edit_state_request, channel_edit_state_response>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
};

} // namespace tav
