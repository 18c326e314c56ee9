/*
 * Builds the shared part of note requests: the area is fixed here, the type comes from the caller.
 */
#include "message/note/note_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<note_request> == 2, "the list holds the stated number of elements");

note_request::note_request(data_type type) : message_codec(type, message_area) {}

template class message_codec<note_request, data_request>;

} // namespace tav
