#include "message/quantum/quantum_notify.h"

#include "message/wire_codec.h"

namespace tav {

quantum_notify::quantum_notify(std::uint16_t type) : message_codec(type, message_area) {}

bool quantum_notify::valid() const
{
    return quantum_id != 0;
}

template class message_codec<quantum_notify, data_notify>;

} // namespace tav
