/*
 * Constructs the keep-alive request with its type and generates its codec; its one wire element is
 * the base level.
 */
#include "message/quantum/quantum_ping_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_ping_request> == 1, "the list holds the stated number of elements");

quantum_ping_request::quantum_ping_request() : message_codec(message_type) {}

template class message_codec<quantum_ping_request, quantum_request>;

} // namespace tav
