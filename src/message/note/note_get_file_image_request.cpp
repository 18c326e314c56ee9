/*
 * Instantiates the codec of a request that lists no wire fields of its own, so its single element
 * is the note_file_request part.
 */
#include "message/note/note_get_file_image_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<note_get_file_image_request> == 1, "the list holds the stated number of elements");

note_get_file_image_request::note_get_file_image_request() : message_codec(message_type) {}

template class message_codec<note_get_file_image_request, note_file_request>;

} // namespace tav
