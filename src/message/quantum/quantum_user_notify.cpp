/*
 * Starts a member notification from a type or a request.
 */
#include "message/quantum/quantum_user_notify.h"

#include "message/quantum/quantum_user_request.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_user_notify> == 2, "the list holds the stated number of elements");

quantum_user_notify::quantum_user_notify(data_type type) : message_codec(type) {}

quantum_user_notify::quantum_user_notify(const std::shared_ptr<quantum_user_request>& request)
    : message_codec(request)
{
    // Sets this level's own user_id, the member concerned; the acting user in data_notify is a
    // separate field that this line leaves alone.
    if (request)
        user_id = request->user_id;
}

template class message_codec<quantum_user_notify, quantum_notify>;

} // namespace tav
