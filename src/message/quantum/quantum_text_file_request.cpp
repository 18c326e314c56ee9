/*
 * Passes a derived request's type up to the text level and instantiates the codec that carries
 * file_id.
 */
#include "message/quantum/quantum_text_file_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_text_file_request> == 2, "the list holds the stated number of elements");

quantum_text_file_request::quantum_text_file_request(data_type type) : message_codec(type) {}

template class message_codec<quantum_text_file_request, quantum_text_request>;

} // namespace tav
