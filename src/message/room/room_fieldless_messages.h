// The messages of the room area that add no field to their base: each binds its base to a
// type code in one line (see fieldless_message), and its codec is instantiated in the .cpp
// beside this header. The type codes are on the wire: never renumber.
#pragma once

#include "message/fieldless_message.h"
#include "message/room/room_file_notify.h"
#include "message/room/room_file_request.h"
#include "message/room/room_file_response.h"
#include "message/room/room_folder_notify.h"
#include "message/room/room_folder_request.h"
#include "message/room/room_folder_response.h"
#include "message/room/room_notify.h"
#include "message/room/room_request.h"
#include "message/room/room_response.h"
#include "message/room/room_text_file_request.h"
#include "message/room/room_text_file_response.h"
#include "message/room/room_text_notify.h"
#include "message/room/room_text_request.h"
#include "message/room/room_text_response.h"
#include "message/room/room_user_notify.h"
#include "message/room/room_user_response.h"

namespace tav {

// The answer to a folder add: `folder_id` is then the new folder, or the one of the same name found
// under the same parent.
class room_add_folder_response final : public fieldless_message<room_add_folder_response, room_folder_response, data_type::add_folder> { using fieldless_message::fieldless_message; };

// A room was created: told to every user who may see it, built from the request once `room_id`
// holds the new room; the acting user is the creator.
class room_add_notify final : public fieldless_message<room_add_notify, room_notify, data_type::add> { using fieldless_message::fieldless_message; };

// The answer to a room add: built from the request, `room_id` then set to the new room (or to the
// room a repeated nonce found).
class room_add_response final : public fieldless_message<room_add_response, room_response, data_type::add> { using fieldless_message::fieldless_message; };

// A text was posted: told to every user who can see the room, with the stored text's id; the acting
// user is the poster.
class room_add_text_notify final : public fieldless_message<room_add_text_notify, room_text_notify, data_type::add_text> { using fieldless_message::fieldless_message; };

// The answer to a posted text: with attachments to come, a first one whose `text_id` is 0, and a
// last one carrying the stored text's id.
class room_add_text_response final : public fieldless_message<room_add_text_response, room_text_response, data_type::add_text> { using fieldless_message::fieldless_message; };

// A user joined a room's voice session: told to every connected device, not kept for later
// collection. Built from the request after the join; the acting user is the one who joined.
class room_add_voip_user_notify final : public fieldless_message<room_add_voip_user_notify, room_user_notify, data_type::add_voip_user> { using fieldless_message::fieldless_message; };

// A room file changed (an edit, or an upload that replaced a file of the same name): told to the
// room's users, who fetch the file again.
class room_edit_file_notify final : public fieldless_message<room_edit_file_notify, room_file_notify, data_type::edit_file> { using fieldless_message::fieldless_message; };

// The answer to a file edit, built from the request.
class room_edit_file_response final : public fieldless_message<room_edit_file_response, room_file_response, data_type::edit_file> { using fieldless_message::fieldless_message; };

// A room folder changed: told to every user who may see the room; the acting user is the editor.
class room_edit_folder_notify final : public fieldless_message<room_edit_folder_notify, room_folder_notify, data_type::edit_folder> { using fieldless_message::fieldless_message; };

// The answer to a folder edit, built from the request.
class room_edit_folder_response final : public fieldless_message<room_edit_folder_response, room_folder_response, data_type::edit_folder> { using fieldless_message::fieldless_message; };

// A room changed: told to every user who may see it, built from the request; the acting user is the
// editor.
class room_edit_notify final : public fieldless_message<room_edit_notify, room_notify, data_type::edit> { using fieldless_message::fieldless_message; };

// The answer to a room edit, built from the request.
class room_edit_response final : public fieldless_message<room_edit_response, room_response, data_type::edit> { using fieldless_message::fieldless_message; };

// The answer to an edit_state request, built from it.
class room_edit_state_response final : public fieldless_message<room_edit_state_response, room_response, data_type::edit_state> { using fieldless_message::fieldless_message; };

// A text changed: told to the users who can see the room; the acting user is the editor.
class room_edit_text_notify final : public fieldless_message<room_edit_text_notify, room_text_notify, data_type::edit_text> { using fieldless_message::fieldless_message; };

// The answer to a text edit, built from the request.
class room_edit_text_response final : public fieldless_message<room_edit_text_response, room_text_response, data_type::edit_text> { using fieldless_message::fieldless_message; };

// Asks for a room file's preview image (type 4006).
class room_get_file_image_request final : public fieldless_message<room_get_file_image_request, room_file_request, data_type::get_file_image> {};

// Asks for one room file's record (type 4004).
class room_get_file_request final : public fieldless_message<room_get_file_request, room_file_request, data_type::get_file> {};

// Asks for a room folder's image (type 4024).
class room_get_folder_image_request final : public fieldless_message<room_get_folder_image_request, room_folder_request, data_type::get_folder_image> {};

// Asks for one room folder's record (type 4008).
class room_get_folder_request final : public fieldless_message<room_get_folder_request, room_folder_request, data_type::get_folder> {};

// Asks for a room's image (type 4011).
class room_get_image_request final : public fieldless_message<room_get_image_request, room_request, data_type::get_image> {};

// Asks for one room's record as the sender sees it (type 4000).
class room_get_request final : public fieldless_message<room_get_request, room_request, data_type::get> {};

// Asks for the preview image of one attachment of a room text (type 4018).
class room_get_text_file_image_request final : public fieldless_message<room_get_text_file_image_request, room_text_file_request, data_type::get_text_file_image> {};

// Asks for the record of one attachment of a room text (type 4025).
class room_get_text_file_request final : public fieldless_message<room_get_text_file_request, room_text_file_request, data_type::get_text_file> {};

// Asks for one room text (type 4016).
class room_get_text_request final : public fieldless_message<room_get_text_request, room_text_request, data_type::get_text> {};

// Asks for the other participants of a room's voice session (type 4027).
class room_get_voip_users_request final : public fieldless_message<room_get_voip_users_request, room_request, data_type::get_voip_users> {};

// The answer to a mute; the participant is not copied back.
class room_mute_voip_user_response final : public fieldless_message<room_mute_voip_user_response, room_response, data_type::mute_voip_user> { using fieldless_message::fieldless_message; };

// A room file was removed: told to the room's users; the acting user is the remover.
class room_remove_file_notify final : public fieldless_message<room_remove_file_notify, room_file_notify, data_type::remove_file> { using fieldless_message::fieldless_message; };

// Asks to remove a room file (type 3002).
class room_remove_file_request final : public fieldless_message<room_remove_file_request, room_file_request, data_type::remove_file> {};

// The answer to a file removal.
class room_remove_file_response final : public fieldless_message<room_remove_file_response, room_file_response, data_type::remove_file> { using fieldless_message::fieldless_message; };

// A room folder was removed: told to every user who may see the room; the acting user is the
// remover.
class room_remove_folder_notify final : public fieldless_message<room_remove_folder_notify, room_folder_notify, data_type::remove_folder> { using fieldless_message::fieldless_message; };

// Asks to remove a room folder (type 3003).
class room_remove_folder_request final : public fieldless_message<room_remove_folder_request, room_folder_request, data_type::remove_folder> {};

// The answer to a folder removal.
class room_remove_folder_response final : public fieldless_message<room_remove_folder_response, room_folder_response, data_type::remove_folder> { using fieldless_message::fieldless_message; };

// A room was removed: told to every user who could see it; the acting user is the remover.
class room_remove_notify final : public fieldless_message<room_remove_notify, room_notify, data_type::remove> { using fieldless_message::fieldless_message; };

// Asks to remove a room (type 3000).
class room_remove_request final : public fieldless_message<room_remove_request, room_request, data_type::remove> {};

// The answer to a room removal.
class room_remove_response final : public fieldless_message<room_remove_response, room_response, data_type::remove> { using fieldless_message::fieldless_message; };

// Removal of one attachment of a room text (type 3010): read from a frame, but no command serves
// it. The code has no name in the type table.
class room_remove_text_file_request final : public fieldless_message<room_remove_text_file_request, room_text_file_request, data_type{3010}> {};

// The answer to type 3010: read from a frame; nothing sends it. The code has no name in the type
// table.
class room_remove_text_file_response final : public fieldless_message<room_remove_text_file_response, room_text_file_response, data_type{3010}> { using fieldless_message::fieldless_message; };

// A room text was removed: told to every user who can see the room; the acting user is the remover.
class room_remove_text_notify final : public fieldless_message<room_remove_text_notify, room_text_notify, data_type::remove_text> { using fieldless_message::fieldless_message; };

// Asks to remove one room text (type 3005).
class room_remove_text_request final : public fieldless_message<room_remove_text_request, room_text_request, data_type::remove_text> {};

// The answer to a text removal.
class room_remove_text_response final : public fieldless_message<room_remove_text_response, room_text_response, data_type::remove_text> { using fieldless_message::fieldless_message; };

// A user left a room's voice session: told to every connected device. The remove command builds it
// from the request; the sweep builds it for a participant silent too long, with the acting user and
// `user_id` both the dropped participant, and keeps it in every ring as well.
class room_remove_voip_user_notify final : public fieldless_message<room_remove_voip_user_notify, room_user_notify, data_type::remove_voip_user> { using fieldless_message::fieldless_message; };

// The answer to leaving a voice session: `user_id` the sender once its session was removed.
class room_remove_voip_user_response final : public fieldless_message<room_remove_voip_user_response, room_user_response, data_type::remove_voip_user> { using fieldless_message::fieldless_message; };

} // namespace tav
