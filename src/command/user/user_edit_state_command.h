// Keeps the caller's own state toward another user (itself included): the read marker and the
// mute flag, each written only when the request's mask names it. The marker is written as
// sent, backwards too, and 0 clears it. No permission is needed and nobody is notified; a
// user id that names nobody is refused with 8 (a hash that names nobody with 14).
#pragma once

#include "command/command_frame.h"

namespace tav {

class user_edit_state_request;
class user_edit_state_response;

class user_edit_state_command final
    : public command_frame<user_edit_state_command, user_edit_state_request, user_edit_state_response>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    // 14 for a hash that names nobody.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
};

} // namespace tav
