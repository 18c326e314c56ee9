// Removes one text of a quantum conversation with its attachments and mentions (type 3005).
#pragma once

#include "message/quantum/quantum_text_request.h"

#include <cstdint>

namespace tav {

class quantum_remove_text_request final : public message_codec<quantum_remove_text_request, quantum_text_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_text;

    static constexpr auto wire() { return fields<quantum_remove_text_request, quantum_text_request>(); }

    quantum_remove_text_request();
};

} // namespace tav
