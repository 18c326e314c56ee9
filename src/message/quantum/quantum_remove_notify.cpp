/*
 * Builds the notification from its type alone or from a request, and instantiates its codec once.
 */
#include "message/quantum/quantum_remove_notify.h"

#include "message/wire_codec.h"

namespace tav {

// The one element is the base level, as this class adds no field.
static_assert(wire_element_count<quantum_remove_notify> == 1, "the list holds the stated number of elements");

quantum_remove_notify::quantum_remove_notify() : message_codec(message_type) {}

quantum_remove_notify::quantum_remove_notify(const std::shared_ptr<quantum_request>& request)
    : message_codec(request) {}

template class message_codec<quantum_remove_notify, quantum_notify>;

} // namespace tav
