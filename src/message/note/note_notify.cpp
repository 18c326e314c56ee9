/*
 * Builds the shared part of note notifications, from a bare type or from a request.
 */
#include "message/note/note_notify.h"

#include "message/note/note_request.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<note_notify> == 2, "the list holds the stated number of elements");

note_notify::note_notify(data_type type) : message_codec(type, message_area) {}

note_notify::note_notify(const std::shared_ptr<note_request>& request) : message_codec(request)
{
    // Without a request note_id stays 0, which breaks the non_zero rule in wire().
    if (request)
        note_id = request->note_id;
}

template class message_codec<note_notify, data_notify>;

} // namespace tav
