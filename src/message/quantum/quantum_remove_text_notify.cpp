/*
 * Builds the notification with only its type, or from a text request that is handed to the base
 * constructor.
 */
#include "message/quantum/quantum_remove_text_notify.h"

#include "message/wire_codec.h"

namespace tav {

// Only the base level counts here, since text_id belongs to that level's list.
static_assert(wire_element_count<quantum_remove_text_notify> == 1, "the list holds the stated number of elements");

quantum_remove_text_notify::quantum_remove_text_notify() : message_codec(message_type) {}

quantum_remove_text_notify::quantum_remove_text_notify(const std::shared_ptr<quantum_text_request>& request)
    : message_codec(request) {}

template class message_codec<quantum_remove_text_notify, quantum_text_notify>;

} // namespace tav
