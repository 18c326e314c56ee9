// Takes a user hash off the blacklist: the user is admitted again from its next request on.
// See user_access_list_command.h.
#pragma once

#include "command/user/user_access_list_command.h"

namespace tav {

class user_remove_blacklist_request;
class user_remove_blacklist_response;

class user_remove_blacklist_command final
    : public user_access_list_command<user_remove_blacklist_command, user_remove_blacklist_request,
                                      user_remove_blacklist_response, user_access_list::blacklist, false>
{
};

} // namespace tav
