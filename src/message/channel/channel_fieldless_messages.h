// The messages of the channel area that add no field to their base: each binds its base to a
// type code in one line (see fieldless_message), and its codec is instantiated in the .cpp
// beside this header. The type codes are on the wire: never renumber.
#pragma once

#include "message/fieldless_message.h"
#include "message/channel/channel_notify.h"
#include "message/channel/channel_request.h"
#include "message/channel/channel_response.h"
#include "message/channel/channel_role_request.h"
#include "message/channel/channel_role_response.h"
#include "message/channel/channel_user_request.h"
#include "message/channel/channel_user_response.h"

namespace tav {

// A channel became visible to the receiver (type 1000): it was created, or a grant or a role of the
// receiver admitted them. Built from the creating request or from nothing, after which the sender
// sets the channel and the acting user.
class channel_add_notify final : public fieldless_message<channel_add_notify, channel_notify, data_type::add> { using fieldless_message::fieldless_message; };

// The answer to a channel creation (type 1000): after success its channel id is the new channel's,
// which the add command writes there after the insert.
class channel_add_response final : public fieldless_message<channel_add_response, channel_response, data_type::add> { using fieldless_message::fieldless_message; };

// Grants a role sight of a secret channel (type 1007). Valid with a channel and a role.
class channel_add_role_request final : public fieldless_message<channel_add_role_request, channel_role_request, data_type::add_role> {};

// The answer to a role grant (type 1007): the request's channel and role.
class channel_add_role_response final : public fieldless_message<channel_add_role_response, channel_role_response, data_type::add_role> { using fieldless_message::fieldless_message; };

// Makes a user a member of a secret channel (type 1012). Valid with a channel and a user.
class channel_add_user_request final : public fieldless_message<channel_add_user_request, channel_user_request, data_type::add_user> {};

// The answer to a member addition (type 1012): the request's channel and user.
class channel_add_user_response final : public fieldless_message<channel_add_user_response, channel_user_response, data_type::add_user> { using fieldless_message::fieldless_message; };

// A channel the receiver can see changed (type 2000). Built from the edit request; the command sets
// the acting user.
class channel_edit_notify final : public fieldless_message<channel_edit_notify, channel_notify, data_type::edit> { using fieldless_message::fieldless_message; };

// The answer to a channel edit (type 2000): the request's channel.
class channel_edit_response final : public fieldless_message<channel_edit_response, channel_response, data_type::edit> { using fieldless_message::fieldless_message; };

// The answer to a channel state request (type 2005): the request's channel.
class channel_edit_state_response final : public fieldless_message<channel_edit_state_response, channel_response, data_type::edit_state> { using fieldless_message::fieldless_message; };

// Reads the bytes of a channel's stored image (type 4011). Valid with a channel.
class channel_get_image_request final : public fieldless_message<channel_get_image_request, channel_request, data_type::get_image> {};

// Reads one channel (type 4000) with its rooms and, when secret, the roles and members it admits.
// Valid with a channel.
class channel_get_request final : public fieldless_message<channel_get_request, channel_request, data_type::get> {};

// Lists the rooms of a channel that the caller may see (type 4023). Valid with a channel.
class channel_get_rooms_request final : public fieldless_message<channel_get_rooms_request, channel_request, data_type::get_rooms> {};

// A channel went away for the receiver (type 3000): it was removed, or a revoke took away the
// receiver's sight of it. Built from the removal request or from nothing, after which the sender
// sets the channel and the acting user.
class channel_remove_notify final : public fieldless_message<channel_remove_notify, channel_notify, data_type::remove> { using fieldless_message::fieldless_message; };

// Removes a channel (type 3000) with its rooms. Valid with a channel.
class channel_remove_request final : public fieldless_message<channel_remove_request, channel_request, data_type::remove> {};

// The answer to a channel removal (type 3000): the request's channel.
class channel_remove_response final : public fieldless_message<channel_remove_response, channel_response, data_type::remove> { using fieldless_message::fieldless_message; };

// Revokes a role's sight of a secret channel (type 3004). Valid with a channel and a role.
class channel_remove_role_request final : public fieldless_message<channel_remove_role_request, channel_role_request, data_type::remove_role> {};

// The answer to a role revoke (type 3004): the request's channel and role.
class channel_remove_role_response final : public fieldless_message<channel_remove_role_response, channel_role_response, data_type::remove_role> { using fieldless_message::fieldless_message; };

// Ends a user's membership of a secret channel (type 3007). Valid with a channel and a user.
class channel_remove_user_request final : public fieldless_message<channel_remove_user_request, channel_user_request, data_type::remove_user> {};

// The answer to a member removal (type 3007): the request's channel and user.
class channel_remove_user_response final : public fieldless_message<channel_remove_user_response, channel_user_response, data_type::remove_user> { using fieldless_message::fieldless_message; };

} // namespace tav
