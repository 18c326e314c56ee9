/*
 * Makes the response that carries one text, either blank or from its request, and generates its
 * codec.
 */
#include "message/quantum/quantum_get_text_response.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_get_text_response> == 2, "the list holds the stated number of elements");

quantum_get_text_response::quantum_get_text_response() : message_codec(message_type) {}

// The request goes to the base alone; the text stays null until it is set.
quantum_get_text_response::quantum_get_text_response(const std::shared_ptr<quantum_text_request>& request)
    : message_codec(request) {}

template class message_codec<quantum_get_text_response, quantum_text_response>;

} // namespace tav
