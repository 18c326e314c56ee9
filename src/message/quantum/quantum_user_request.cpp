/*
 * Passes a derived request's type to the quantum level and instantiates the codec that carries
 * user_id.
 */
#include "message/quantum/quantum_user_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_user_request> == 2, "the list holds the stated number of elements");

quantum_user_request::quantum_user_request(data_type type) : message_codec(type) {}

template class message_codec<quantum_user_request, quantum_request>;

} // namespace tav
