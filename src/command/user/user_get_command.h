// Reads one user's profile with its roles. Anyone may read anyone; a caller whose role holds
// bit 9 (or the admin) sees every role, anyone else only the visible ones of others and all
// of its own. A user id that names nobody answers 0 with no record.
#pragma once

#include "command/command_frame.h"

namespace tav {

class user_get_request;
class user_get_response;

class user_get_command final : public command_frame<user_get_command, user_get_request, user_get_response>
{
public:
    static constexpr command_settings settings{};

    // 14 for a hash that names nobody.
    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
