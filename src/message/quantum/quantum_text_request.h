// Base of the quantum requests about one text: the text. Not valid without the quantum and
// the text.
#pragma once

#include "message/quantum/quantum_request.h"

#include <cstdint>

namespace tav {

class quantum_text_request : public message_codec<quantum_text_request, quantum_request>
{
public:
    std::uint64_t text_id = 0;

    static constexpr auto wire()
    {
        return fields<quantum_text_request, quantum_request>(
            non_zero(&quantum_text_request::text_id));
    }

    explicit quantum_text_request(data_type type);
};

} // namespace tav
