/*
 * Makes the keep-alive response, blank or from the request it answers, and generates its codec;
 * the one wire element is the base level.
 */
#include "message/quantum/quantum_ping_response.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_ping_response> == 1, "the list holds the stated number of elements");

quantum_ping_response::quantum_ping_response() : message_codec(message_type) {}

quantum_ping_response::quantum_ping_response(const std::shared_ptr<quantum_request>& request)
    : message_codec(request) {}

template class message_codec<quantum_ping_response, quantum_response>;

} // namespace tav
