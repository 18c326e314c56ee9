// Reads the record of one attachment of a quantum text (type 4025).
#pragma once

#include "message/quantum/quantum_text_file_request.h"

#include <cstdint>

namespace tav {

class quantum_get_text_file_request final
    : public message_codec<quantum_get_text_file_request, quantum_text_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file;

    static constexpr auto wire() { return fields<quantum_get_text_file_request, quantum_text_file_request>(); }

    quantum_get_text_file_request();
};

} // namespace tav
