/*
 * Builds the base part of role notifies, adding the role id to what `user_notify` copies.
 */
#include "message/user/user_role_notify.h"

#include "message/user/user_role_request.h"
#include "message/wire_codec.h"

namespace tav {

user_role_notify::user_role_notify(data_type type) : message_codec(type) {}

user_role_notify::user_role_notify(const std::shared_ptr<user_role_request>& request) : message_codec(request)
{
    if (request) {
        // Copied after the base constructor has taken `user_id`.
        role_id = request->role_id;
    }
}

template class message_codec<user_role_notify, user_notify>;

} // namespace tav
