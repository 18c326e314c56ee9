#include "message/quantum/quantum_user_notify.h"

#include "message/wire_codec.h"

namespace tav {

quantum_user_notify::quantum_user_notify(data_type type) : message_codec(type) {}

template class message_codec<quantum_user_notify, quantum_notify>;

} // namespace tav
