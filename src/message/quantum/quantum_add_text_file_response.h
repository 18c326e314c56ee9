// The answer to an attachment announcement (type 1009): the bytes of the file still to send,
// 0 when the server holds the whole file.
#pragma once

#include "message/quantum/quantum_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_text_file_request;

class quantum_add_text_file_response final
    : public message_codec<quantum_add_text_file_response, quantum_text_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text_file;

    std::uint64_t remaining = 0;

    static constexpr auto wire()
    {
        return fields<quantum_add_text_file_response, quantum_text_file_response>(
            &quantum_add_text_file_response::remaining);
    }

    quantum_add_text_file_response();
    explicit quantum_add_text_file_response(const std::shared_ptr<quantum_text_file_request>& request);
};

} // namespace tav
