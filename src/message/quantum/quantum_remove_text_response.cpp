/*
 * Builds the answer from its type alone or from the text request, and instantiates its codec.
 */
#include "message/quantum/quantum_remove_text_response.h"

#include "message/wire_codec.h"

namespace tav {

// A field added to the list makes this 2 and stops the build.
static_assert(wire_element_count<quantum_remove_text_response> == 1, "the list holds the stated number of elements");

quantum_remove_text_response::quantum_remove_text_response() : message_codec(message_type) {}

quantum_remove_text_response::quantum_remove_text_response(const std::shared_ptr<quantum_text_request>& request)
    : message_codec(request) {}

template class message_codec<quantum_remove_text_response, quantum_text_response>;

} // namespace tav
