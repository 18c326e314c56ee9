// Takes a server role from a user (the caller itself included); needs permission bit 9 or the
// admin flag. A role the user does not hold changes nothing and tells nobody. Otherwise the
// user hears of the role; its voice ends where the change ends it, before the channels it
// does not talk in are asked about: when the role held the voice bit and the user no longer
// holds it otherwise, it leaves every voice session, and it leaves the voice of the rooms of a
// channel it talks in and no longer sees. Then, unless an administrator (who sees every
// channel), it hears of each channel it could see before and no longer can, in ascending id.
// "Before" is read on the server strand right before the removal: the secret channels the
// role lets the user see (linked to it, or owned while it holds the secret-channel bit), each
// tested again after it.
#pragma once

#include "command/command_frame.h"
#include "core/permissions.h"

#include <cstdint>
#include <set>

namespace tav {

class user_remove_role_request;
class user_remove_role_response;

struct user_remove_role_sight
{
    // The channels the user could see through the role right before the removal.
    std::set<std::uint64_t> channels;
    // The role held the voice bit: the user may have talked by it.
    bool voice = false;
};

class user_remove_role_command final
    : public command_frame<user_remove_role_command, user_remove_role_request, user_remove_role_response,
                           user_remove_role_sight>
{
public:
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::server_roles};

    // 14 for a hash that names nobody.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
