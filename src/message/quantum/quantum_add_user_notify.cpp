/*
 * Instantiates the codec of a notification that adds no wire fields to quantum_user_notify, and
 * builds it either with its own type or by handing the request to its base.
 */
#include "message/quantum/quantum_add_user_notify.h"

#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_add_user_notify> == 1, "the list holds the stated number of elements");

quantum_add_user_notify::quantum_add_user_notify() : message_codec(message_type) {}

quantum_add_user_notify::quantum_add_user_notify(const std::shared_ptr<quantum_user_request>& request)
    : message_codec(request) {}

template class message_codec<quantum_add_user_notify, quantum_user_notify>;

} // namespace tav
