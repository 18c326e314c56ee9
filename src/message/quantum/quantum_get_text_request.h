// Reads one text of a quantum conversation (type 4016) with its quote, attachments and mentions.
#pragma once

#include "message/quantum/quantum_text_request.h"

#include <cstdint>

namespace tav {

class quantum_get_text_request final : public message_codec<quantum_get_text_request, quantum_text_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text;

    static constexpr auto wire() { return fields<quantum_get_text_request, quantum_text_request>(); }

    quantum_get_text_request();
};

} // namespace tav
