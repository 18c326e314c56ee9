/*
 * Carries the file id from a request into the notifications about a note's file.
 */
#include "message/note/note_file_notify.h"

#include "message/note/note_file_request.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<note_file_notify> == 2, "the list holds the stated number of elements");

note_file_notify::note_file_notify(data_type type) : message_codec(type) {}

note_file_notify::note_file_notify(const std::shared_ptr<note_file_request>& request) : message_codec(request)
{
    // With a null request `file_id` stays 0, which the `non_zero` rule in `wire()` refuses.
    if (request)
        file_id = request->file_id;
}

template class message_codec<note_file_notify, note_notify>;

} // namespace tav
