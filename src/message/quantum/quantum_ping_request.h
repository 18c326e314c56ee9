// Keeps a quantum conversation alive (type 3): creates it when missing, else refreshes it
// and the caller's membership, so that the expiry sweep leaves both in place.
#pragma once

#include "message/quantum/quantum_request.h"

#include <cstdint>

namespace tav {

class quantum_ping_request final : public message_codec<quantum_ping_request, quantum_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::ping;

    static constexpr auto wire() { return fields<quantum_ping_request, quantum_request>(); }

    quantum_ping_request();
};

} // namespace tav
