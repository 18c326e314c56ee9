// Takes a user hash off the whitelist: on a private server the user is refused from its next
// request on. See user_access_list_command.h.
#pragma once

#include "command/user/user_access_list_command.h"

namespace tav {

class user_remove_whitelist_request;
class user_remove_whitelist_response;

class user_remove_whitelist_command final
    : public user_access_list_command<user_remove_whitelist_command, user_remove_whitelist_request,
                                      user_remove_whitelist_response, user_access_list::whitelist, false>
{
};

} // namespace tav
