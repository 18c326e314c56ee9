/*
 * Builds the answer to a note edit, blank or from its request, and instantiates its codec.
 */
#include "message/note/note_edit_response.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<note_edit_response> == 1, "the list holds the stated number of elements");

note_edit_response::note_edit_response() : message_codec(message_type) {}

// No type is set here, unlike in `note_edit_notify`.
note_edit_response::note_edit_response(const std::shared_ptr<note_request>& request) : message_codec(request) {}

template class message_codec<note_edit_response, note_response>;

} // namespace tav
