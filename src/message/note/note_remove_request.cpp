/*
 * Instantiates the codec of a request that adds no wire fields, leaving the note_request part as
 * its one element.
 */
#include "message/note/note_remove_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<note_remove_request> == 1, "the list holds the stated number of elements");

note_remove_request::note_remove_request() : message_codec(message_type) {}

template class message_codec<note_remove_request, note_request>;

} // namespace tav
