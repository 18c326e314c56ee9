// The messages of the user area that add no field to their base: each binds its base to a
// type code in one line (see fieldless_message), and its codec is instantiated in the .cpp
// beside this header. The type codes are on the wire: never renumber.
#pragma once

#include "message/fieldless_message.h"
#include "message/user/user_notify.h"
#include "message/user/user_request.h"
#include "message/user/user_response.h"
#include "message/user/user_role_notify.h"
#include "message/user/user_role_request.h"
#include "message/user/user_role_response.h"
#include "message/user/user_text_file_request.h"
#include "message/user/user_text_file_response.h"
#include "message/user/user_text_notify.h"
#include "message/user/user_text_request.h"
#include "message/user/user_text_response.h"

namespace tav {

// Type 1001: puts a user on the server's blacklist, which holds user hashes.
class user_add_blacklist_request final : public fieldless_message<user_add_blacklist_request, user_request, data_type::add_blacklist> {};

// The answer to a blacklist change; no notify follows.
class user_add_blacklist_response final : public fieldless_message<user_add_blacklist_response, user_response, data_type::add_blacklist> { using fieldless_message::fieldless_message; };

// A user joined the server (type 1000): told to the other devices and kept in their rings. The
// joining user is both `user_id` and the acting user.
class user_add_notify final : public fieldless_message<user_add_notify, user_notify, data_type::add> {};

// A role change, told to the user concerned; the acting user is the one who made it.
class user_add_role_notify final : public fieldless_message<user_add_role_notify, user_role_notify, data_type::add_role> { using fieldless_message::fieldless_message; };

// Type 1007: gives a server role to a user.
class user_add_role_request final : public fieldless_message<user_add_role_request, user_role_request, data_type::add_role> {};

// The answer to a role change.
class user_add_role_response final : public fieldless_message<user_add_role_response, user_role_response, data_type::add_role> { using fieldless_message::fieldless_message; };

// A direct text was posted: told to the addressed user; the acting user is the sender.
class user_add_text_notify final : public fieldless_message<user_add_text_notify, user_text_notify, data_type::add_text> { using fieldless_message::fieldless_message; };

// The answer to a posted direct text.
class user_add_text_response final : public fieldless_message<user_add_text_response, user_text_response, data_type::add_text> { using fieldless_message::fieldless_message; };

// Type 1013: puts a user on the server's whitelist, which holds user hashes.
class user_add_whitelist_request final : public fieldless_message<user_add_whitelist_request, user_request, data_type::add_whitelist> {};

// The answer to a whitelist change; no notify follows.
class user_add_whitelist_response final : public fieldless_message<user_add_whitelist_response, user_response, data_type::add_whitelist> { using fieldless_message::fieldless_message; };

// A user's profile changed; the acting user is the editor.
class user_edit_notify final : public fieldless_message<user_edit_notify, user_notify, data_type::edit> { using fieldless_message::fieldless_message; };

// The answer to a profile edit.
class user_edit_response final : public fieldless_message<user_edit_response, user_response, data_type::edit> { using fieldless_message::fieldless_message; };

// The answer to a change of the caller's state toward another user.
class user_edit_state_response final : public fieldless_message<user_edit_state_response, user_response, data_type::edit_state> { using fieldless_message::fieldless_message; };

// A direct text changed; the acting user is its sender.
class user_edit_text_notify final : public fieldless_message<user_edit_text_notify, user_text_notify, data_type::edit_text> { using fieldless_message::fieldless_message; };

// The answer to a direct text's edit.
class user_edit_text_response final : public fieldless_message<user_edit_text_response, user_text_response, data_type::edit_text> { using fieldless_message::fieldless_message; };

// Reads one user's stored profile image, whole (type 4011).
class user_get_image_request final : public fieldless_message<user_get_image_request, user_request, data_type::get_image> {};

// Reads one user's profile record (type 4000).
class user_get_request final : public fieldless_message<user_get_request, user_request, data_type::get> {};

// Reads an attachment's preview image, whole (type 4018).
class user_get_text_file_image_request final : public fieldless_message<user_get_text_file_image_request, user_text_file_request, data_type::get_text_file_image> {};

// Reads the record of one attachment of a direct text (type 4025).
class user_get_text_file_request final : public fieldless_message<user_get_text_file_request, user_text_file_request, data_type::get_text_file> {};

// Reads one direct text (type 4016).
class user_get_text_request final : public fieldless_message<user_get_text_request, user_text_request, data_type::get_text> {};

// Type 3001: takes a user off the server's blacklist, which holds user hashes.
class user_remove_blacklist_request final : public fieldless_message<user_remove_blacklist_request, user_request, data_type::remove_blacklist> {};

// The answer to a blacklist change; no notify follows.
class user_remove_blacklist_response final : public fieldless_message<user_remove_blacklist_response, user_response, data_type::remove_blacklist> { using fieldless_message::fieldless_message; };

// A user was deactivated: told to every connected device; the acting user is the remover.
class user_remove_notify final : public fieldless_message<user_remove_notify, user_notify, data_type::remove> { using fieldless_message::fieldless_message; };

// Deactivates a user (type 3000); the user's next request or join undoes it.
class user_remove_request final : public fieldless_message<user_remove_request, user_request, data_type::remove> {};

// The answer to a user's deactivation.
class user_remove_response final : public fieldless_message<user_remove_response, user_response, data_type::remove> { using fieldless_message::fieldless_message; };

// A role change, told to the user concerned; the acting user is the one who made it.
class user_remove_role_notify final : public fieldless_message<user_remove_role_notify, user_role_notify, data_type::remove_role> { using fieldless_message::fieldless_message; };

// Type 3004: takes a server role from a user.
class user_remove_role_request final : public fieldless_message<user_remove_role_request, user_role_request, data_type::remove_role> {};

// The answer to a role change.
class user_remove_role_response final : public fieldless_message<user_remove_role_response, user_role_response, data_type::remove_role> { using fieldless_message::fieldless_message; };

// Removing one attachment (type 3010, which has no name): built by the factory, answered by no
// command.
class user_remove_text_file_request final : public fieldless_message<user_remove_text_file_request, user_text_file_request, data_type{3010}> {};

// The 3010 response shape: built only by the factory.
class user_remove_text_file_response final : public fieldless_message<user_remove_text_file_response, user_text_file_response, data_type{3010}> { using fieldless_message::fieldless_message; };

// A direct text was deleted; the acting user is the one who deleted it.
class user_remove_text_notify final : public fieldless_message<user_remove_text_notify, user_text_notify, data_type::remove_text> { using fieldless_message::fieldless_message; };

// Deletes one direct text (type 3005).
class user_remove_text_request final : public fieldless_message<user_remove_text_request, user_text_request, data_type::remove_text> {};

// The answer to a direct text's deletion.
class user_remove_text_response final : public fieldless_message<user_remove_text_response, user_text_response, data_type::remove_text> { using fieldless_message::fieldless_message; };

// A direct conversation was deleted; the acting user is the one who deleted it.
class user_remove_texts_notify final : public fieldless_message<user_remove_texts_notify, user_notify, data_type::remove_texts> { using fieldless_message::fieldless_message; };

// Deletes the whole direct conversation with a user (type 3006).
class user_remove_texts_request final : public fieldless_message<user_remove_texts_request, user_request, data_type::remove_texts> {};

// The answer to a conversation's deletion.
class user_remove_texts_response final : public fieldless_message<user_remove_texts_response, user_response, data_type::remove_texts> { using fieldless_message::fieldless_message; };

// Type 3008: takes a user off the server's whitelist, which holds user hashes.
class user_remove_whitelist_request final : public fieldless_message<user_remove_whitelist_request, user_request, data_type::remove_whitelist> {};

// The answer to a whitelist change; no notify follows.
class user_remove_whitelist_response final : public fieldless_message<user_remove_whitelist_response, user_response, data_type::remove_whitelist> { using fieldless_message::fieldless_message; };

} // namespace tav
