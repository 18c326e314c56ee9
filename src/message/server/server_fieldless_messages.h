// The messages of the server area that add no field to their base: each binds its base to a
// type code in one line (see fieldless_message), and its codec is instantiated in the .cpp
// beside this header. The type codes are on the wire: never renumber.
#pragma once

#include "message/fieldless_message.h"
#include "message/server/server_notify.h"
#include "message/server/server_request.h"
#include "message/server/server_response.h"
#include "message/server/server_role_notify.h"
#include "message/server/server_role_response.h"
#include "message/server/server_text_file_notify.h"
#include "message/server/server_text_file_request.h"
#include "message/server/server_text_file_response.h"
#include "message/server/server_text_notify.h"
#include "message/server/server_text_request.h"
#include "message/server/server_text_response.h"

namespace tav {

// Announces an added role to every device, kept in every ring; the acting user is the one who
// changed it.
class server_add_role_notify final : public fieldless_message<server_add_role_notify, server_role_notify, data_type::add_role> { using fieldless_message::fieldless_message; };

// The answer to a role addition: the status and the role concerned.
class server_add_role_response final : public fieldless_message<server_add_role_response, server_role_response, data_type::add_role> { using fieldless_message::fieldless_message; };

// A server text was added: to the owner's devices.
class server_add_text_notify final : public fieldless_message<server_add_text_notify, server_text_notify, data_type::add_text> { using fieldless_message::fieldless_message; };

// The answer to an add-text request: the stored text's id (0 in the first response of a text with
// attachments).
class server_add_text_response final : public fieldless_message<server_add_text_response, server_text_response, data_type::add_text> { using fieldless_message::fieldless_message; };

// The answer to a token registration: the status alone.
class server_add_token_response final : public fieldless_message<server_add_token_response, server_response, data_type::add_token> { using fieldless_message::fieldless_message; };

// The server's row changed (type 2000): told to every device and kept in every ring. It carries no
// field of the row, which clients read again; the acting user is the editor.
class server_edit_notify final : public fieldless_message<server_edit_notify, server_notify, data_type::edit> { using fieldless_message::fieldless_message; };

// The answer to a server edit: the status alone.
class server_edit_response final : public fieldless_message<server_edit_response, server_response, data_type::edit> { using fieldless_message::fieldless_message; };

// Announces an edited role to every device, kept in every ring; the acting user is the one who
// changed it.
class server_edit_role_notify final : public fieldless_message<server_edit_role_notify, server_role_notify, data_type::edit_role> { using fieldless_message::fieldless_message; };

// The answer to a role edit: the status and the role concerned.
class server_edit_role_response final : public fieldless_message<server_edit_role_response, server_role_response, data_type::edit_role> { using fieldless_message::fieldless_message; };

// The answer to a state edit: the status alone.
class server_edit_state_response final : public fieldless_message<server_edit_state_response, server_response, data_type::edit_state> { using fieldless_message::fieldless_message; };

// A server text was changed: to the owner's devices.
class server_edit_text_notify final : public fieldless_message<server_edit_text_notify, server_text_notify, data_type::edit_text> { using fieldless_message::fieldless_message; };

// The answer to an edit: the edited text's id.
class server_edit_text_response final : public fieldless_message<server_edit_text_response, server_text_response, data_type::edit_text> { using fieldless_message::fieldless_message; };

// Reads the server's blacklist of user hashes (type 4001). No fields; answered only to a user who
// may administer the server.
class server_get_blacklist_request final : public fieldless_message<server_get_blacklist_request, server_request, data_type::get_blacklist> {};

// Lists the channels the caller may see, each with its rooms (type 4002). No fields: the caller is
// the connection's user.
class server_get_channels_request final : public fieldless_message<server_get_channels_request, server_request, data_type::get_channels> {};

// Lists the users the caller has direct texts with (type 4003). No fields: the caller is the
// connection's user.
class server_get_chats_request final : public fieldless_message<server_get_chats_request, server_request, data_type::get_chats> {};

// Fetches the server's stored icon and image files whole (type 4011). No fields.
class server_get_image_request final : public fieldless_message<server_get_image_request, server_request, data_type::get_image> {};

// Lists the caller's own notes with their files (type 4029). No fields: the caller is the
// connection's user.
class server_get_notes_request final : public fieldless_message<server_get_notes_request, server_request, data_type::get_notes> {};

// Reads the server's record as the caller sees it (type 4000). No fields; any user may ask.
class server_get_request final : public fieldless_message<server_get_request, server_request, data_type::get> {};

// Lists the roles the caller may see (type 4015). No fields.
class server_get_roles_request final : public fieldless_message<server_get_roles_request, server_request, data_type::get_roles> {};

// Reads the preview image of one of the caller's attachments (type 4018).
class server_get_text_file_image_request final : public fieldless_message<server_get_text_file_image_request, server_text_file_request, data_type::get_text_file_image> {};

// Reads the record of one of the caller's attachments (type 4025).
class server_get_text_file_request final : public fieldless_message<server_get_text_file_request, server_text_file_request, data_type::get_text_file> {};

// Reads one of the caller's server texts with its attachments (type 4016).
class server_get_text_request final : public fieldless_message<server_get_text_request, server_text_request, data_type::get_text> {};

// Reads the server's whitelist of user hashes (type 4021). No fields; answered only to a user who
// may administer the server.
class server_get_whitelist_request final : public fieldless_message<server_get_whitelist_request, server_request, data_type::get_whitelist> {};

// Announces a removed role to every device, kept in every ring; the acting user is the one who
// changed it.
class server_remove_role_notify final : public fieldless_message<server_remove_role_notify, server_role_notify, data_type::remove_role> { using fieldless_message::fieldless_message; };

// The answer to a role removal: the status and the role concerned.
class server_remove_role_response final : public fieldless_message<server_remove_role_response, server_role_response, data_type::remove_role> { using fieldless_message::fieldless_message; };

// The notify of type 3010, which has no name in the type list: built only by the factory.
class server_remove_text_file_notify final : public fieldless_message<server_remove_text_file_notify, server_text_file_notify, data_type{3010}> {};

// Removing one attachment (type 3010): built by the factory, answered by no command.
class server_remove_text_file_request final : public fieldless_message<server_remove_text_file_request, server_text_file_request, data_type{3010}> {};

// The answer to type 3010, which has no name in the type list: built only by the factory.
class server_remove_text_file_response final : public fieldless_message<server_remove_text_file_response, server_text_file_response, data_type{3010}> {};

// A server text was removed: to the owner's devices.
class server_remove_text_notify final : public fieldless_message<server_remove_text_notify, server_text_notify, data_type::remove_text> { using fieldless_message::fieldless_message; };

// The owner removes one server text (type 3005), its attachments and mentions with it.
class server_remove_text_request final : public fieldless_message<server_remove_text_request, server_text_request, data_type::remove_text> {};

// The answer to a removal: the removed text's id.
class server_remove_text_response final : public fieldless_message<server_remove_text_response, server_text_response, data_type::remove_text> { using fieldless_message::fieldless_message; };

// Every server text of the acting user was removed: to that user's devices.
class server_remove_texts_notify final : public fieldless_message<server_remove_texts_notify, server_notify, data_type::remove_texts> { using fieldless_message::fieldless_message; };

// A user removes every server text it owns (type 3006); names nothing.
class server_remove_texts_request final : public fieldless_message<server_remove_texts_request, server_request, data_type::remove_texts> {};

// The answer to removing every text of the caller; carries only the status.
class server_remove_texts_response final : public fieldless_message<server_remove_texts_response, server_response, data_type::remove_texts> { using fieldless_message::fieldless_message; };

} // namespace tav
