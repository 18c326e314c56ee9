// Removes a quantum conversation with its texts, attachments and members (type 3000).
#pragma once

#include "message/quantum/quantum_request.h"

#include <cstdint>

namespace tav {

class quantum_remove_request final : public message_codec<quantum_remove_request, quantum_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove;

    static constexpr auto wire() { return fields<quantum_remove_request, quantum_request>(); }

    quantum_remove_request();
};

} // namespace tav
