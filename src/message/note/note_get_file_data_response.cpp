/*
 * Builds the answer that precedes a download's bytes and instantiates its codec.
 */
#include "message/note/note_get_file_data_response.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<note_get_file_data_response> == 2, "the list holds the stated number of elements");

note_get_file_data_response::note_get_file_data_response() : message_codec(message_type) {}

// Leaves `remaining` at 0: the byte count has to be filled in after construction.
note_get_file_data_response::note_get_file_data_response(const std::shared_ptr<note_file_request>& request)
    : message_codec(request) {}

template class message_codec<note_get_file_data_response, note_file_response>;

} // namespace tav
