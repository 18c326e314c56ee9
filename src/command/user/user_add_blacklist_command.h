// Lists a user hash on the blacklist: on a public server the user is refused from its next
// request on. See user_access_list_command.h.
#pragma once

#include "command/user/user_access_list_command.h"

namespace tav {

class user_add_blacklist_request;
class user_add_blacklist_response;

class user_add_blacklist_command final
    : public user_access_list_command<user_add_blacklist_command, user_add_blacklist_request,
                                      user_add_blacklist_response, user_access_list::blacklist, true>
{
};

} // namespace tav
