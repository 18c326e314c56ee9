// Base of the quantum answers about one text: the request's text (the new text's id once an
// add wrote its row). Valid only with status 0, the quantum and the text.
#pragma once

#include "message/quantum/quantum_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_text_request;

class quantum_text_response : public message_codec<quantum_text_response, quantum_response>
{
public:
    std::uint64_t text_id = 0;

    static constexpr auto wire()
    {
        return fields<quantum_text_response, quantum_response>(
            non_zero(&quantum_text_response::text_id));
    }

    explicit quantum_text_response(data_type type);
    explicit quantum_text_response(const std::shared_ptr<quantum_text_request>& request);
};

} // namespace tav
