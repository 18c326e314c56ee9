// The messages of the quantum area that add no field to their base: each binds its base to a
// type code in one line (see fieldless_message), and its codec is instantiated in the .cpp
// beside this header. The type codes are on the wire: never renumber.
#pragma once

#include "message/fieldless_message.h"
#include "message/quantum/quantum_notify.h"
#include "message/quantum/quantum_request.h"
#include "message/quantum/quantum_response.h"
#include "message/quantum/quantum_text_file_request.h"
#include "message/quantum/quantum_text_notify.h"
#include "message/quantum/quantum_text_request.h"
#include "message/quantum/quantum_text_response.h"
#include "message/quantum/quantum_user_notify.h"
#include "message/quantum/quantum_user_response.h"

namespace tav {

// A text was posted to a quantum conversation (type 1008), told to its members.
class quantum_add_text_notify final : public fieldless_message<quantum_add_text_notify, quantum_text_notify, data_type::add_text> { using fieldless_message::fieldless_message; };

// The answer to a quantum text post (type 1008): after success its text id is the new text's.
class quantum_add_text_response final : public fieldless_message<quantum_add_text_response, quantum_text_response, data_type::add_text> { using fieldless_message::fieldless_message; };

// A member joined a quantum conversation (type 1012), told to the other members.
class quantum_add_user_notify final : public fieldless_message<quantum_add_user_notify, quantum_user_notify, data_type::add_user> { using fieldless_message::fieldless_message; };

// A text of a quantum conversation changed (type 2006), told to its members.
class quantum_edit_text_notify final : public fieldless_message<quantum_edit_text_notify, quantum_text_notify, data_type::edit_text> { using fieldless_message::fieldless_message; };

// The answer to a quantum text edit (type 2006).
class quantum_edit_text_response final : public fieldless_message<quantum_edit_text_response, quantum_text_response, data_type::edit_text> { using fieldless_message::fieldless_message; };

// Reads the preview image of one attachment of a quantum text (type 4018).
class quantum_get_text_file_image_request final : public fieldless_message<quantum_get_text_file_image_request, quantum_text_file_request, data_type::get_text_file_image> {};

// Reads the record of one attachment of a quantum text (type 4025).
class quantum_get_text_file_request final : public fieldless_message<quantum_get_text_file_request, quantum_text_file_request, data_type::get_text_file> {};

// Reads one text of a quantum conversation (type 4016) with its quote, attachments and mentions.
class quantum_get_text_request final : public fieldless_message<quantum_get_text_request, quantum_text_request, data_type::get_text> {};

// Lists the members of a quantum conversation (type 4020).
class quantum_get_users_request final : public fieldless_message<quantum_get_users_request, quantum_request, data_type::get_users> {};

// Keeps a quantum conversation alive (type 3): creates it when missing, else refreshes it and the
// caller's membership, so that the expiry sweep leaves both in place.
class quantum_ping_request final : public fieldless_message<quantum_ping_request, quantum_request, data_type::ping> {};

// The answer to a quantum keep-alive (type 3).
class quantum_ping_response final : public fieldless_message<quantum_ping_response, quantum_response, data_type::ping> { using fieldless_message::fieldless_message; };

// A quantum conversation was removed (type 3000), told to its members.
class quantum_remove_notify final : public fieldless_message<quantum_remove_notify, quantum_notify, data_type::remove> { using fieldless_message::fieldless_message; };

// Removes a quantum conversation with its texts, attachments and members (type 3000).
class quantum_remove_request final : public fieldless_message<quantum_remove_request, quantum_request, data_type::remove> {};

// The answer to a quantum removal (type 3000).
class quantum_remove_response final : public fieldless_message<quantum_remove_response, quantum_response, data_type::remove> { using fieldless_message::fieldless_message; };

// A text of a quantum conversation was removed (type 3005), told to its members.
class quantum_remove_text_notify final : public fieldless_message<quantum_remove_text_notify, quantum_text_notify, data_type::remove_text> { using fieldless_message::fieldless_message; };

// Removes one text of a quantum conversation with its attachments and mentions (type 3005).
class quantum_remove_text_request final : public fieldless_message<quantum_remove_text_request, quantum_text_request, data_type::remove_text> {};

// The answer to a quantum text removal (type 3005).
class quantum_remove_text_response final : public fieldless_message<quantum_remove_text_response, quantum_text_response, data_type::remove_text> { using fieldless_message::fieldless_message; };

// Every text of a quantum conversation was removed (type 3006), told to its members.
class quantum_remove_texts_notify final : public fieldless_message<quantum_remove_texts_notify, quantum_notify, data_type::remove_texts> { using fieldless_message::fieldless_message; };

// The answer to the removal of every text of a quantum (type 3006). There is no request class of
// that type: it is made from a plain quantum request, and the factory never builds it.
class quantum_remove_texts_response final : public fieldless_message<quantum_remove_texts_response, quantum_response, data_type::remove_texts> { using fieldless_message::fieldless_message; };

// A member left a quantum conversation (type 3007), told to the members that stay. The expiry sweep
// sends it for a membership nobody refreshed, with acting user 0.
class quantum_remove_user_notify final : public fieldless_message<quantum_remove_user_notify, quantum_user_notify, data_type::remove_user> { using fieldless_message::fieldless_message; };

// The answer to a leave (type 3007): the caller as the member.
class quantum_remove_user_response final : public fieldless_message<quantum_remove_user_response, quantum_user_response, data_type::remove_user> { using fieldless_message::fieldless_message; };

} // namespace tav
