#include "message/quantum/quantum_user_notify.h"

#include "message/wire_codec.h"

namespace tav {

quantum_user_notify::quantum_user_notify(std::uint16_t type) : message_codec(type) {}

bool quantum_user_notify::valid() const
{
    return quantum_notify::valid() && user_id != 0;
}

template class message_codec<quantum_user_notify, quantum_notify>;

} // namespace tav
