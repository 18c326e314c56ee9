// Base of the quantum requests about one attachment of a text: the attachment. Not valid
// without the quantum, the text and the attachment.
#pragma once

#include "message/quantum/quantum_text_request.h"

#include <cstdint>

namespace tav {

class quantum_text_file_request : public message_codec<quantum_text_file_request, quantum_text_request>
{
public:
    std::uint64_t file_id = 0;

    static constexpr auto wire()
    {
        return fields<quantum_text_file_request, quantum_text_request>(
            non_zero(&quantum_text_file_request::file_id));
    }

    explicit quantum_text_file_request(data_type type);
};

} // namespace tav
