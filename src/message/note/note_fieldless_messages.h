// The messages of the note area that add no field to their base: each binds its base to a
// type code in one line (see fieldless_message), and its codec is instantiated in the .cpp
// beside this header. The type codes are on the wire: never renumber.
#pragma once

#include "message/fieldless_message.h"
#include "message/note/note_file_notify.h"
#include "message/note/note_file_request.h"
#include "message/note/note_file_response.h"
#include "message/note/note_notify.h"
#include "message/note/note_request.h"
#include "message/note/note_response.h"

namespace tav {

// A file was attached to a note (type 1004), told to the owner's devices. Built from the request
// after the command wrote the new file id into it.
class note_add_file_notify final : public fieldless_message<note_add_file_notify, note_file_notify, data_type::add_file> { using fieldless_message::fieldless_message; };

// A note was created (type 1000), told to the owner's devices. Built from the request after the
// command wrote the new id into it.
class note_add_notify final : public fieldless_message<note_add_notify, note_notify, data_type::add> { using fieldless_message::fieldless_message; };

// The answer to a note creation (type 1000): after success its note id is the new note's.
class note_add_response final : public fieldless_message<note_add_response, note_response, data_type::add> { using fieldless_message::fieldless_message; };

// A note was edited (type 2000), told to the owner's devices. Built from the request.
class note_edit_notify final : public fieldless_message<note_edit_notify, note_notify, data_type::edit> { using fieldless_message::fieldless_message; };

// The answer to a note edit (type 2000): the request's note.
class note_edit_response final : public fieldless_message<note_edit_response, note_response, data_type::edit> { using fieldless_message::fieldless_message; };

// Reads the preview image of a note file (type 4006). Valid with a note and a file.
class note_get_file_image_request final : public fieldless_message<note_get_file_image_request, note_file_request, data_type::get_file_image> {};

// Reads the record of one file of a note (type 4004). Valid with a note and a file.
class note_get_file_request final : public fieldless_message<note_get_file_request, note_file_request, data_type::get_file> {};

// Reads the bytes of a note's stored image (type 4011). Valid with a note.
class note_get_image_request final : public fieldless_message<note_get_image_request, note_request, data_type::get_image> {};

// Reads one note of the caller (type 4000) with the records of its files. Valid with a note.
class note_get_request final : public fieldless_message<note_get_request, note_request, data_type::get> {};

// A file of a note was removed (type 3002), told to the owner's devices. Built from the request.
class note_remove_file_notify final : public fieldless_message<note_remove_file_notify, note_file_notify, data_type::remove_file> { using fieldless_message::fieldless_message; };

// Removes a file of a note (type 3002). Valid with a note and a file.
class note_remove_file_request final : public fieldless_message<note_remove_file_request, note_file_request, data_type::remove_file> {};

// The answer to a note file removal (type 3002): the request's note and file.
class note_remove_file_response final : public fieldless_message<note_remove_file_response, note_file_response, data_type::remove_file> { using fieldless_message::fieldless_message; };

// A note was removed (type 3000), told to the owner's devices. Built from the request.
class note_remove_notify final : public fieldless_message<note_remove_notify, note_notify, data_type::remove> { using fieldless_message::fieldless_message; };

// Removes a note of the caller (type 3000) with its files. Valid with a note.
class note_remove_request final : public fieldless_message<note_remove_request, note_request, data_type::remove> {};

// The answer to a note removal (type 3000): the request's note.
class note_remove_response final : public fieldless_message<note_remove_response, note_response, data_type::remove> { using fieldless_message::fieldless_message; };

} // namespace tav
