/*
 * Gives the request its type and leaves both ids at 0, so it is not valid until they are filled.
 */
#include "message/quantum/quantum_remove_text_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_remove_text_request> == 1, "the list holds the stated number of elements");

quantum_remove_text_request::quantum_remove_text_request() : message_codec(message_type) {}

template class message_codec<quantum_remove_text_request, quantum_text_request>;

} // namespace tav
