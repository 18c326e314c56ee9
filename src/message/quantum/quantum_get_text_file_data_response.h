// The answer to an attachment download (type 4017): how many bytes follow it on the
// connection, the attachment's size less the request's offset.
#pragma once

#include "message/quantum/quantum_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_text_file_request;

class quantum_get_text_file_data_response final
    : public message_codec<quantum_get_text_file_data_response, quantum_text_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file_data;

    std::uint64_t remaining = 0;

    static constexpr auto wire()
    {
        return fields<quantum_get_text_file_data_response, quantum_text_file_response>(
            &quantum_get_text_file_data_response::remaining);
    }

    quantum_get_text_file_data_response();
    explicit quantum_get_text_file_data_response(const std::shared_ptr<quantum_text_file_request>& request);
};

} // namespace tav
