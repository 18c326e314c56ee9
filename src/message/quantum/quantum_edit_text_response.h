// The answer to a quantum text edit (type 2006).
#pragma once

#include "message/quantum/quantum_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_text_request;

class quantum_edit_text_response final : public message_codec<quantum_edit_text_response, quantum_text_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_text;

    static constexpr auto wire() { return fields<quantum_edit_text_response, quantum_text_response>(); }

    quantum_edit_text_response();
    explicit quantum_edit_text_response(const std::shared_ptr<quantum_text_request>& request);
};

} // namespace tav
