// One text of a quantum conversation (type 4016) with its quoted text, attachments and
// mentions; null when the quantum has no such text.
#pragma once

#include "message/quantum/quantum_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_text_request;
class text_data;

class quantum_get_text_response final : public message_codec<quantum_get_text_response, quantum_text_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text;

    std::shared_ptr<text_data> text;

    static constexpr auto wire()
    {
        return fields<quantum_get_text_response, quantum_text_response>(
            &quantum_get_text_response::text);
    }

    quantum_get_text_response();
    explicit quantum_get_text_response(const std::shared_ptr<quantum_text_request>& request);
};

} // namespace tav
