/*
 * Fixes the area for the whole request family, so a derived request supplies only its type.
 */
#include "message/quantum/quantum_request.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_request> == 2, "the list holds the stated number of elements");

quantum_request::quantum_request(data_type type) : message_codec(type, message_area) {}

template class message_codec<quantum_request, data_request>;

} // namespace tav
