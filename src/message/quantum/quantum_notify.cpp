/*
 * Gives quantum notifies their area and conversation id, and generates the codec of this shared
 * base level.
 */
#include "message/quantum/quantum_notify.h"

#include "message/quantum/quantum_request.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_notify> == 2, "the list holds the stated number of elements");

quantum_notify::quantum_notify(data_type type) : message_codec(type, message_area) {}

quantum_notify::quantum_notify(const std::shared_ptr<quantum_request>& request) : message_codec(request)
{
    // Without a request the id stays 0, which keeps the notify invalid until an id is set.
    if (request)
        quantum_id = request->quantum_id;
}

template class message_codec<quantum_notify, data_notify>;

} // namespace tav
