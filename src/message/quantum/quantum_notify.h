// Base of every notification of the quantum area (kind 3, area 9): the conversation it is
// about. Not valid without a quantum id. Set after construction, before the notify is shared.
#pragma once

#include "message/data_notify.h"
#include "message/message_codec.h"

#include <cstdint>

namespace tav {

class quantum_notify : public message_codec<quantum_notify, data_notify>
{
public:
    static constexpr data_area message_area = data_area::quantum;

    std::uint64_t quantum_id = 0;

    static constexpr auto wire() { return fields<quantum_notify, data_notify>(non_zero(&quantum_notify::quantum_id)); }

    explicit quantum_notify(data_type type);
};

} // namespace tav
