/*
 * Passes the type down to `user_request`, which adds the user area.
 */
#include "message/user/user_role_request.h"

#include "message/wire_codec.h"

namespace tav {

user_role_request::user_role_request(data_type type) : message_codec(type) {}

template class message_codec<user_role_request, user_request>;

} // namespace tav
