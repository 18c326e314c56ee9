// Lists a user hash on the whitelist: on a private server the user is admitted from its next
// request on. See user_access_list_command.h.
#pragma once

#include "command/user/user_access_list_command.h"

namespace tav {

class user_add_whitelist_request;
class user_add_whitelist_response;

class user_add_whitelist_command final
    : public user_access_list_command<user_add_whitelist_command, user_add_whitelist_request,
                                      user_add_whitelist_response, user_access_list::whitelist, true>
{
};

} // namespace tav
