/*
 * Starts a response from a bare type or from the request it answers, taking over the quantum id.
 */
#include "message/quantum/quantum_response.h"

#include "message/quantum/quantum_request.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_response> == 2, "the list holds the stated number of elements");

quantum_response::quantum_response(data_type type) : message_codec(type, message_area) {}

quantum_response::quantum_response(const std::shared_ptr<quantum_request>& request) : message_codec(request)
{
    // With a null request the id stays 0, which the non_zero rule refuses.
    if (request)
        quantum_id = request->quantum_id;
}

template class message_codec<quantum_response, data_response>;

} // namespace tav
