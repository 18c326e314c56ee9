/*
 * Starts a text notification from a type or a request, leaving the conversation to the base
 * constructor.
 */
#include "message/quantum/quantum_text_notify.h"

#include "message/quantum/quantum_text_request.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_text_notify> == 2, "the list holds the stated number of elements");

quantum_text_notify::quantum_text_notify(data_type type) : message_codec(type) {}

// text_id is read once, here, so after an add the request must already hold the new id.
quantum_text_notify::quantum_text_notify(const std::shared_ptr<quantum_text_request>& request) : message_codec(request)
{
    if (request)
        text_id = request->text_id;
}

template class message_codec<quantum_text_notify, quantum_notify>;

} // namespace tav
