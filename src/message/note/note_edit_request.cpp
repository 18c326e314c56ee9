/*
 * Fixes the edit request's type and element count and instantiates its codec.
 */
#include "message/note/note_edit_request.h"

#include "message/wire_codec.h"

namespace tav {

// Sixteen own fields, `mask` first, plus one element for the base part.
static_assert(wire_element_count<note_edit_request> == 17, "the list holds the stated number of elements");

note_edit_request::note_edit_request() : message_codec(message_type) {}

template class message_codec<note_edit_request, note_request>;

} // namespace tav
