// Removes a user from the server, the caller itself and administrators included; needs
// permission bit 12 or the admin flag. Removal is a deactivation: the row stays, with its
// keys, roles, texts and image, and drops out of the listings; its push tokens are deleted in
// the same transaction (a device registers again); the user's sessions stay open,
// and its next request (or join) makes it active again. Once it is committed, before the
// answer, the connected user's live flag is cleared and the tokens its joins left waiting are
// dropped; after it every device hears of it, the user leaves every voice session (each room's
// users hear of the leave), and the image's file goes unless a row still names it (the user's
// own row does, so it stays).
#pragma once

#include "command/command_frame.h"
#include "core/permissions.h"

#include <string>

namespace tav {

class user_remove_request;
class user_remove_response;

struct user_remove_image
{
    // The image the row named when it was deactivated.
    std::string digest;
};

class user_remove_command final
    : public command_frame<user_remove_command, user_remove_request, user_remove_response, user_remove_image>
{
public:
    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::other_users, .transaction = true};

    // 14 for a hash that names nobody.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    void settle(context& call) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
