/*
 * Passes the derived request's type down to the base and instantiates the shared codec layer.
 */
#include "message/note/note_file_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<note_file_request> == 2, "the list holds the stated number of elements");

note_file_request::note_file_request(data_type type) : message_codec(type) {}

template class message_codec<note_file_request, note_request>;

} // namespace tav
