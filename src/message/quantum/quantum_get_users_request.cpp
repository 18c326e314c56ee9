/*
 * Constructs the member list request and generates its codec; the single wire element is the base
 * level, as the class adds no field.
 */
#include "message/quantum/quantum_get_users_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_get_users_request> == 1, "the list holds the stated number of elements");

quantum_get_users_request::quantum_get_users_request() : message_codec(message_type) {}

template class message_codec<quantum_get_users_request, quantum_request>;

} // namespace tav
