// Base of every notification of the quantum area (kind 3, area 9): the conversation it is
// about, copied from the request or set after construction, before the notify is shared. Not
// valid without a quantum id.
#pragma once

#include "message/data_notify.h"
#include "message/message_codec.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_request;

class quantum_notify : public message_codec<quantum_notify, data_notify>
{
public:
    static constexpr data_area message_area = data_area::quantum;

    std::uint64_t quantum_id = 0;

    static constexpr auto wire() { return fields<quantum_notify, data_notify>(non_zero(&quantum_notify::quantum_id)); }

    explicit quantum_notify(data_type type);
    explicit quantum_notify(const std::shared_ptr<quantum_request>& request);
};

} // namespace tav
