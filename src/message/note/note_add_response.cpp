/*
 * Builds the answer to a note creation, blank or from its request, and instantiates its codec.
 */
#include "message/note/note_add_response.h"

#include "message/wire_codec.h"

namespace tav {

// The base part alone makes the one element.
static_assert(wire_element_count<note_add_response> == 1, "the list holds the stated number of elements");

note_add_response::note_add_response() : message_codec(message_type) {}

note_add_response::note_add_response(const std::shared_ptr<note_request>& request) : message_codec(request) {}

template class message_codec<note_add_response, note_response>;

} // namespace tav
