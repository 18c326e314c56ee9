#include "message/quantum/quantum_notify.h"

#include "message/wire_codec.h"

namespace tav {

quantum_notify::quantum_notify(data_type type) : message_codec(type, message_area) {}

template class message_codec<quantum_notify, data_notify>;

} // namespace tav
