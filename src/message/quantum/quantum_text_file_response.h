// Base of the quantum answers about one attachment of a text: the request's attachment.
// Valid only with status 0 and all three ids.
#pragma once

#include "message/quantum/quantum_text_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_text_file_request;

class quantum_text_file_response : public message_codec<quantum_text_file_response, quantum_text_response>
{
public:
    std::uint64_t file_id = 0;

    static constexpr auto wire()
    {
        return fields<quantum_text_file_response, quantum_text_response>(
            non_zero(&quantum_text_file_response::file_id));
    }

    explicit quantum_text_file_response(data_type type);
    explicit quantum_text_file_response(const std::shared_ptr<quantum_text_file_request>& request);
};

} // namespace tav
