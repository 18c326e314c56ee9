// Finds the active users whose name or base-58 hash contains the text, case aside for ASCII
// letters, with each user's top role (flags bit 1), all roles (bit 2) or none. The roles
// shown follow the user listing's rule. At most 128 users, and of those the ones that fit
// one answer, in the listing's order; a text too long to be a pattern finds nobody.
#pragma once

#include "command/command_frame.h"

namespace tav {

class server_search_users_request;
class server_search_users_response;

class server_search_users_command final
    : public command_frame<server_search_users_command, server_search_users_request, server_search_users_response>
{
public:
    static constexpr command_settings settings{};

    void read(context& call) const;
};

} // namespace tav
