/*
 * Builds the notification with just its type and instantiates the codec behind it.
 */
#include "message/quantum/quantum_remove_user_notify.h"

#include "message/wire_codec.h"

namespace tav {

quantum_remove_user_notify::quantum_remove_user_notify() : message_codec(message_type) {}

template class message_codec<quantum_remove_user_notify, quantum_user_notify>;

} // namespace tav
